#pragma once

#include <QDialog>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVector>

namespace Ui {
class TFrmDBDump;
}
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class Query;
}

namespace frame {

// The database maintenance: the check of the service numbering and its repair, the export of
// chosen tables through the server's dump tool, and the reset of the register. All but the check
// need the "ADMIN" password typed into the field of their page.
class TFrmDBDump : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDBDump(QWidget *owner = nullptr);
    ~TFrmDBDump() override;

    QTabWidget *pagemantdb;
    QPushButton *checkconsistenza;
    QPlainTextEdit *Memo1;
    QLineEdit *correctpassword;
    QPushButton *correcterror;
    QCheckBox *chkServizi, *chkTraportati, *chkorari, *chkVolontari, *chkSoci;
    QLineEdit *filesql;
    QLineEdit *passwordexport;
    QPushButton *esporta;
    QCheckBox *chk1, *chk2;
    QLineEdit *passwordreinit;
    QPushButton *svuota;
    QPushButton *Button1;
    platform::Query *QryResetDB;

    // The numbers the last check found missing, ascending.
    const QVector<int> &schedeMancanti() const { return SchedeMancanti; }

    void checkconsistenzaClick();
    void correcterrorClick();
    void esportaClick();
    void svuotaClick();
    void CheckExec();

    // How the dump tool is started for the current settings and choices: the program, its
    // arguments (no shell, no password), the working folder and the environment that carries
    // the password.
    struct DumpCommand {
        QString program;
        QStringList args;
        QString workingDir;
        QProcessEnvironment env;
    };
    DumpCommand dumpCommand() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void FormCreate();
    void correctpasswordKeyUp();
    void EsportaKeyUp();
    void SvuotaKeyUp();
    void ExecResetSql(const QString &statement);
    // Writes a cancelled placeholder service for each of the `missing` numbers, in one
    // transaction, with the count shown as it goes.
    void insertPlaceholders(const QVector<int> &missing);
    void chooseFile();

    Ui::TFrmDBDump *ui;
    QVector<int> SchedeMancanti;
    QString fileFolder_;
};

} // namespace frame
