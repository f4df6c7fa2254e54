#pragma once

#include <QWidget>

namespace Ui {
class TFrameGuardiaMedica;
}

namespace reg {

class TdmdServizi;
class ServiceFrameCommon;

// The frame of an out-of-hours doctor run, shown by the service form for service type 8: the
// crew takes the doctor on call to a patient's address. No destination, no transported persons,
// no price of its own; four buttons stamp the departure, the arrival, the free and the end time.
class TFrameGuardiaMedica : public QWidget {
    Q_OBJECT
public:
    TFrameGuardiaMedica(QWidget *owner, TdmdServizi *dm);
    ~TFrameGuardiaMedica() override;

    Ui::TFrameGuardiaMedica *ui;

    void sbpartenzaClick(); // F5: ora_part
    void sbpostoClick();    // F6: ora_posto
    void sbfineClick();     // F9: ora_lib
    void sbliberoClick();   // F10: ora_fine

private:
    void wire();

    TdmdServizi *dmServizio;
    ServiceFrameCommon *common;
};

} // namespace reg
