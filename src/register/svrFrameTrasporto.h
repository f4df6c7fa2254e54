#pragma once

#include <QWidget>

namespace Ui {
class TFrameTrasporto;
}

namespace reg {

class TdmdServizi;
class TransportFrame;

// The frame of a plain transport (service type 3): driver and escort; every kilometre is charged.
// Its controls edit the service row of the module given to it.
class TFrameTrasporto : public QWidget {
    Q_OBJECT
public:
    TFrameTrasporto(QWidget *owner, TdmdServizi *dm);
    ~TFrameTrasporto() override;

    Ui::TFrameTrasporto *ui;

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
