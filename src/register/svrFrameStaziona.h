#pragma once

#include <QWidget>

namespace Ui {
class TFrameStaziona;
}

namespace reg {

class TdmdServizi;
class ServiceFrameCommon;

// The frame of a standby at an event, shown by the service form for service type 2: who asked
// for it, the event and its place, the crew, start and end, the outcome, an optional transport to
// a hospital switched on by "Trasportato", and a price typed by the operator.
class TFrameStaziona : public QWidget {
    Q_OBJECT
public:
    TFrameStaziona(QWidget *owner, TdmdServizi *dm);
    ~TFrameStaziona() override;

    Ui::TFrameStaziona *ui;

    // Shows or hides the destination and enables the transported persons by the tick box; the
    // columns keep what they hold either way.
    void chkTrasportatoClick();
    void SpeedButton15Click();

private:
    void wire();

    TdmdServizi *dmServizio;
    ServiceFrameCommon *common;
};

} // namespace reg
