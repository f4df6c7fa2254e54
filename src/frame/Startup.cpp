#include "frame/Startup.h"

#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>

namespace frame {

int runProgram(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::Connection db(QStringLiteral("SERV"));
    db.setAliasName(QStringLiteral("tarvena_servizi"));
    db.setParams({QStringLiteral("DATABASE NAME=db_kpw_4")});
    const QString iniPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("servizi.ini"));
    platform::IniFile ini(iniPath);
    QString status;
    platform::guard([&] {
        if (ini.exists()) {
            const QString alias = ini.readString(QStringLiteral("ALIAS"), QStringLiteral("ALIASNAME"));
            if (!alias.isEmpty())
                db.setAliasName(alias);
            else if (const QString drv = ini.readString(QStringLiteral("DRIVER"), QStringLiteral("DRIVERNAME"));
                     !drv.isEmpty())
                db.setDriverName(drv);
            if (ini.hasSection(QStringLiteral("DATABASE")))
                db.setParams(ini.readSectionValues(QStringLiteral("DATABASE")));
        }
        db.open();
        status = QStringLiteral("Connesso al database");
    });
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("SIRPALO"));
    w.setCentralWidget(new QLabel(status.isEmpty() ? QStringLiteral("Database non disponibile") : status));
    w.show();
    return app.exec();
}

} // namespace frame
