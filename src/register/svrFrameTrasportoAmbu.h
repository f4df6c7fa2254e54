#pragma once

#include <QWidget>

namespace Ui {
class TFrameTrasportoAmbu;
}

namespace reg {

class TdmdServizi;
class TransportFrame;

// The frame of an ambulance transport (service types 5 and 7): crew chief, driver and two crew members, one or two patients (type 5 only) and the hours of standstill.
// Its controls edit the service row of the module given to it.
class TFrameTrasportoAmbu : public QWidget {
    Q_OBJECT
public:
    TFrameTrasportoAmbu(QWidget *owner, TdmdServizi *dm);
    ~TFrameTrasportoAmbu() override;

    Ui::TFrameTrasportoAmbu *ui;

    void rdiFromIndirizzoClick();
    void rdiFromOspedaleClick();
    void rdiToIndirizzoClick();
    void rdiToOspedaleClick();
    void CopyFromModel();
    void CalcolaCosto();
    TransportFrame *transport() const { return logic; }

private:
    TdmdServizi *dmServizio;
    TransportFrame *logic;
};

} // namespace reg
