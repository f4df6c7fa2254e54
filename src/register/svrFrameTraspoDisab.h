#pragma once

#include <QWidget>

namespace Ui {
class TFrameTrasportoDisabili;
}

namespace reg {

class TdmdServizi;
class TransportFrame;

// The frame of a transport of disabled people (service type 6): driver and escort.
// Its controls edit the service row of the module given to it.
class TFrameTrasportoDisabili : public QWidget {
    Q_OBJECT
public:
    TFrameTrasportoDisabili(QWidget *owner, TdmdServizi *dm);
    ~TFrameTrasportoDisabili() override;

    Ui::TFrameTrasportoDisabili *ui;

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
