#pragma once

#include <QObject>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace reg {

class TdmdServizi;
class ServiceFrameCommon;

// The three transport frames differ only in a few controls and rules.
enum class TransportKind {
    Ambulance, // types 5 and 7: crew chief, second crew member, second receipt, hours of standstill
    Plain,     // type 3: driver and escort
    Disabled,  // type 6: driver and escort, the place rebuilt from the house number only
};

// What the transport frames share: origin and destination modes, the street and number
// composition, the copy from a transport template and the tariff. A frame makes one over itself
// (after its controls are bound) and reaches its controls by their object names.
class TransportFrame : public QObject {
    Q_OBJECT
public:
    TransportFrame(QWidget *frame, TdmdServizi *dm, TransportKind kind);

    TransportKind kind() const { return kind_; }
    ServiceFrameCommon *common() const { return common_; }
    // The code of the service type chosen in the service form.
    int typeCode() const;

    // Which address controls show; no column changes and the focus stays.
    void rdiFromIndirizzoClick();
    void rdiFromOspedaleClick();
    void rdiToIndirizzoClick();
    void rdiToOspedaleClick();

    // Fills the pending service from the current row of the module's templates.
    void CopyFromModel();
    // Moves the templates to the item `index` of MODELLO and copies it (the operator's choice).
    void chooseTemplate(int index);
    // True once the operator chose a template in this frame: its own price is then kept.
    bool templateChosen() const { return templateChosen_; }

    // The price of the service from the price row of its type, written into costo.
    void CalcolaCosto();
    // The tariff's total for the current row, without writing it. Throws when the hours of
    // standstill do not read as a number.
    double price() const;

    void nPz1Click();
    void nPz2Click();

private:
    template <class W = QWidget> W *c(const char *name) const
    {
        return frame_->findChild<W *>(QString::fromLatin1(name));
    }
    void setShown(std::initializer_list<const char *> names, bool shown) const;
    void setChecked(QRadioButton *on, QRadioButton *off) const;
    void clearRadios(std::initializer_list<const char *> names) const;
    void wire();
    void initialState();
    void fillTemplates();
    void setTransportedPerson();
    void copyTemplatePrice();

    QWidget *frame_;
    TdmdServizi *dm_;
    TransportKind kind_;
    ServiceFrameCommon *common_;
    bool templateChosen_ = false;
};

} // namespace reg
