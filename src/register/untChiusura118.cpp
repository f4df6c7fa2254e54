/*
 * Shows the times and details of one mission on a notepad-like dialog, where the operator ticks
 * off what has been reported. The constructor copies the generated controls into the public
 * members, colours the page and connects the boxes. A caller then uses fill(), which empties the
 * sheet and copies the module's current row into the labels. Nothing is written back to the row,
 * and the ticks live just in the boxes.
 */
#include "register/untChiusura118.h"

#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "register/dmServizi.h"
#include "ui_untChiusura118.h"

#include <QStyle>

namespace reg {

// The constructor does not set this pointer; the destructor resets it when it refers to the dialog
// being destroyed.
TFrm118 *Frm118 = nullptr;

TFrm118::TFrm118(QWidget *owner) : QDialog(owner), ui(new Ui::TFrm118)
{
    ui->setupUi(this);
    Label12 = ui->Label12;
    Label9 = ui->Label9;
    Label22 = ui->Label22;
    Label20 = ui->Label20;
    Label10 = ui->Label10;
    Label11 = ui->Label11;
    Label13 = ui->Label13;
    Label14 = ui->Label14;
    Label15 = ui->Label15;
    codcol = ui->codcol;
    CheckBox1 = ui->CheckBox1;
    CheckBox2 = ui->CheckBox2;
    CheckBox3 = ui->CheckBox3;
    CheckBox4 = ui->CheckBox4;
    CheckBox5 = ui->CheckBox5;
    btnBack = ui->btnBack;
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    btnBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    // A yellow notepad page, its top strip a shade darker.
    QPalette page = palette();
    page.setColor(QPalette::Window, QColor(0xff, 0xf8, 0xc4));
    setPalette(page);
    setAutoFillBackground(true);
    // page is a separate copy, so changing it after setPalette() affects the top strip alone.
    page.setColor(QPalette::Window, QColor(0xff, 0xe9, 0x7a));
    ui->pnlTop->setPalette(page);
    ui->pnlTop->setAutoFillBackground(true);
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        platform::onClicked(box, [this, box] { CheckBoxClick(box); });
    platform::onClicked(btnBack, [this] { SpeedButton1Click(); });
}

TFrm118::~TFrm118()
{
    if (Frm118 == this)
        Frm118 = nullptr;
    delete ui;
}

void TFrm118::clearValues()
{
    for (QLabel *l : {Label12, Label9, Label22, Label20, Label10, Label11, Label13, Label14, Label15, codcol})
        l->clear();
    // Without this reset the colour of the previously shown mission would stay behind a code that
    // has none.
    codcol->setAutoFillBackground(false);
    codcol->setPalette(palette());
}

void TFrm118::fill(TdmdServizi *dm, Destination destination, const QColor &codeColour)
{
    clearValues();
    platform::Dataset *row = dm->TblServizi;
    auto put = [row](QLabel *label, const char *column) {
        platform::Field *f = row->fieldByName(QString::fromLatin1(column));
        // A null column leaves the label as clearValues() left it, empty.
        if (!f->isNull())
            label->setText(f->asString());
    };
    put(Label12, "num118");
    put(Label9, "mezzo");
    put(Label22, "stato");
    put(Label20, "ora_part");
    put(Label10, "ora_posto");
    put(Label11, "ora_caric");
    put(Label13, "ora_dest");
    put(Label14, "ora_lib");

    platform::Field *place = row->fieldByName(QStringLiteral("destinaz"));
    platform::Field *town = row->fieldByName(QStringLiteral("destinaz_citta"));
    // With place "Maggiore" and town "Bologna", TownOrPlace writes "Bologna" and PlaceWithTown
    // writes "Maggiore (Bologna)". With no place recorded, the second form leaves the line empty
    // even if there is a town.
    if (destination == Destination::TownOrPlace) {
        if (!town->isNull())
            Label15->setText(town->asString());
        else if (!place->isNull())
            Label15->setText(place->asString());
    } else if (!place->isNull()) {
        Label15->setText(place->asString() + QStringLiteral(" (") + town->asString() + QStringLiteral(")"));
    }

    platform::Field *code = row->fieldByName(QStringLiteral("trasp_r"));
    if (!code->isNull()) {
        codcol->setText(code->asString());
        if (codeColour.isValid()) {
            QPalette p = codcol->palette();
            p.setColor(QPalette::Window, codeColour);
            codcol->setPalette(p);
            // A label does not paint its Window colour by itself, so the palette change shows only
            // with this on.
            codcol->setAutoFillBackground(true);
        }
    }
}

void TFrm118::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrm118::FormShow()
{
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        box->setFixedWidth(120);
    update();
}

void TFrm118::CheckBoxClick(QCheckBox *box)
{
    box->setText(box->isChecked() ? QStringLiteral("Comunicato") : QString());
}

} // namespace reg
