#pragma once

#include <QWidget>

namespace Ui {
class TFrameAutoMed;
}

namespace reg {

class TdmdServizi;
class ServiceFrameCommon;

// The frame of a medical-car run, shown by the service form for service type 4. It works on a
// 118 sheet like the 118 frame, with fewer parts: no price, no patients, no DAE; the requester
// is the one the service form preset. Its "&Chiusura 118" shows a fresh closing summary each time.
class TFrameAutoMed : public QWidget {
    Q_OBJECT
public:
    TFrameAutoMed(QWidget *owner, TdmdServizi *dm);
    ~TFrameAutoMed() override;

    Ui::TFrameAutoMed *ui;

    void STATOClick();
    void Btn118Click();

private:
    void wire();

    TdmdServizi *dmServizio;
    ServiceFrameCommon *common;
};

} // namespace reg
