#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace Ui {
class TFrmSociExport;
}

namespace platform {
class Connection;
}

namespace registries {

// What a members export selects: the columns in the file's order, and the year of the fee paid
// (null: every member).
struct MembersExport {
    QStringList columns;
    QVariant year;
};

// Writes the members of `what` to `fileName` as comma-separated UTF-8 text: a header line of the
// column names, then one line per row with every non-null value in double quotes (quotes inside
// doubled) and each value followed by a comma; a value that a spreadsheet would run as a formula
// gets a leading apostrophe, unless it is a plain number or telephone number. The rows are read
// in windows by key, so memory does not grow with the register. The file is written beside its
// place and put there only once complete: a failure leaves any former file as it was.
// `progress` gets (rows done, rows in all). Gives the number of rows written; throws
// platform::Error on failure.
int writeMembersCsv(platform::Connection *db, const MembersExport &what, const QString &fileName,
                    const std::function<void(int done, int total)> &progress = {});

// The "Estrazione" page of the members form.
class TFrmSociExport : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSociExport(QWidget *parent = nullptr);
    ~TFrmSociExport() override;

    void btnExportClick();
    // The columns and the scope chosen; a year scope without a year is refused with a warning.
    MembersExport BuildExportQuery();
    void elCompletoClick();
    void elinregolaClick();
    void elannoClick();
    void passwordKeyUp();
    void JvDBGridExcelExport1Progress(int minimum, int maximum, int position);
    // The file on the desktop (the home folder when there is none), keeping the name shown.
    void setDefaultFile();

    // The section whose password opens the export.
    static QString section() { return QStringLiteral("SOCI"); }

    QRadioButton *elCompleto, *elinregola, *elanno;
    QLineEdit *anno, *JvFilenameEdit1, *password;
    QPushButton *btnExport;
    QProgressBar *ProgressBar1;
    // The column boxes in the file's order, with their column names.
    QList<std::pair<QCheckBox *, QString>> columnBoxes;

private:
    void browse();
    Ui::TFrmSociExport *ui;
};

} // namespace registries
