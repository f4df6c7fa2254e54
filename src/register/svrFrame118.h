#pragma once

#include <QPointer>
#include <QWidget>

namespace Ui {
class TFrame118;
}

namespace reg {

class TdmdServizi;
class TFrm118;
class ServiceFrameCommon;

// The frame of a 118 emergency mission, shown by the service form for service type 1. Its
// controls edit the service row of the module given to it; besides the shared handlers it
// computes the "118 GETTONE" price, unlocks the DAE by the crew chief, records the vehicle's
// state after the mission in the module's qryMezziActive (saved with the service) and offers
// placeholder transported persons.
class TFrame118 : public QWidget {
    Q_OBJECT
public:
    TFrame118(QWidget *owner, TdmdServizi *dm);
    ~TFrame118() override;

    Ui::TFrame118 *ui;

    void CalcolaCosto();
    void CSClick();
    void chkMSAClick();
    void STATOClick();
    void BtntraspClick();
    void POSIZIONEChange();
    void COLONNINAClick();
    void Btn118Click();

    // After a save met a change of the vehicle's availability made elsewhere: drops the state
    // chosen here, reads the periods again and gives the vehicle's current state in words
    // ("è in servizio, posizione: SEDE", "non è disponibile (...)").
    // The operator then chooses the state again (the same one too).
    QString rereadVehiclePeriod();

    TFrm118 *summary() const; // the kept closing summary; null before its first showing

private:
    void InserisciDatiFittizi();
    void wire();
    void fillColonnine();

    TdmdServizi *dmServizio;
    ServiceFrameCommon *common;
    QPointer<TFrm118> Riepilogo118;
};

} // namespace reg
