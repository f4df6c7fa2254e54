#pragma once

#include <QColor>
#include <QDialog>

namespace Ui {
class TFrm118;
}
class QCheckBox;
class QLabel;
class QToolButton;

namespace reg {

class TdmdServizi;

// The 118 closing summary: a read-only sheet of what to tell the operations centre when a mission
// ends, with a tick box beside each time. It stores nothing.
class TFrm118 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm118(QWidget *owner = nullptr);
    ~TFrm118() override;

    QLabel *Label12; // mission number
    QLabel *Label9;  // vehicle
    QLabel *Label22; // outcome
    QLabel *Label20; // departure
    QLabel *Label10; // on the scene
    QLabel *Label11; // patient loaded
    QLabel *Label13; // at destination
    QLabel *Label14; // free
    QLabel *Label15; // destination
    QLabel *codcol;  // transport colour code
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    QCheckBox *CheckBox3;
    QCheckBox *CheckBox4;
    QCheckBox *CheckBox5;
    QToolButton *btnBack;

    // How the destination line is written.
    enum class Destination {
        TownOrPlace,   // the town when recorded, otherwise the destination (the service form's menu)
        PlaceWithTown, // "destination (town)" (the frames' buttons)
    };

    void clearValues();
    // Empties the value labels, then fills them from the current service row of `dm`. The
    // transport code takes `codeColour` as its background when both it and trasp_r are set.
    void fill(TdmdServizi *dm, Destination destination, const QColor &codeColour = QColor());

    void FormShow();
    void CheckBoxClick(QCheckBox *box);
    void SpeedButton1Click() { close(); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrm118 *ui;
};

extern TFrm118 *Frm118;

} // namespace reg
