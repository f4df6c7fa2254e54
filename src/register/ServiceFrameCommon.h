#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QCheckBox;
class QLineEdit;

namespace platform {
class Table;
}

namespace reg {

class TdmdServizi;

// The controls and handlers that the service-type frames have in common, written once. A frame
// makes one of these over itself and its service's module, then wires its own controls to it.
// Controls are found by their object names inside the frame (DESTINAZ, TRASP_R, ORA_CARIC,
// sbcaricato with its grey label lblF7, ...); a name the frame lacks is skipped, so each frame
// keeps only the differences of its own layout.
class ServiceFrameCommon : public QObject {
    Q_OBJECT
public:
    ServiceFrameCommon(QWidget *frame, TdmdServizi *dm);

    TdmdServizi *dm() const;
    platform::Table *servizi() const;
    QWidget *frame() const { return frame_; }
    template <class W = QWidget> W *control(const char *name) const
    {
        return frame_->findChild<W *>(QString::fromLatin1(name));
    }

    // --- wiring helpers: each handler runs inside platform::guard
    // Runs `fn` when the focus leaves `w` (also a combo box's edit or a radio button).
    void onLeave(QWidget *w, std::function<void()> fn);
    // Runs `fn` after the binder has written the choice of a lookup.
    void onChoice(QComboBox *lookup, std::function<void()> fn);
    // Typed text turns to upper case (the plain address edits, bound to no column).
    static void upperCase(QLineEdit *edit);

    // --- shared handlers
    // Backspace in the lookup sets its column to Null; the key still reaches the lookup. A lookup
    // bound to no column of the service only loses its shown choice.
    void CleanComboBox(QComboBox *lookup);
    // Retitles the main window's tab with the vehicle's code and the service number.
    void MEZZOClick(QComboBox *mezzo);
    // The place text: "VIA ROMA N. 12", "VIA ROMA INCROCIO CON VIA PO", or the street alone.
    static QString placeText(const QString &street, const QString &number, bool crossingTicked,
                             const QString &crossing);
    // Composes `column` (luogo or destinaz) from the edits; `crossingBox` null: no crossing.
    void genLuogo(const QString &column, QLineEdit *street, QLineEdit *number, QCheckBox *crossingBox = nullptr,
                  QLineEdit *crossing = nullptr);
    // Refuses, with a warning, a save while a place composed from the address edits is longer than
    // its column, which would store it cut: the operator shortens the street, number or crossing.
    void refuseOverlongPlace() const;
    // Shows the crossing edit or the house number by the tick box, then recomposes luogo.
    void chkIncrocioClick(QCheckBox *box, QLineEdit *street, QLineEdit *number, QLineEdit *crossing,
                          QWidget *numberLabel);
    // The place of the event on the map window.
    void GetMapClick(QLineEdit *town, QLineEdit *street, QLineEdit *number);
    // The hospital picker: on "Ok" writes the hospital and its town into the two columns and
    // moves the focus to `focusAfter` (may be null). False when nothing was picked.
    bool pickHospital(const QString &placeColumn, const QString &townColumn, QWidget *focusAfter);
    void btnOspedaliToClick(QWidget *focusAfter) { pickHospital("destinaz", "destinaz_citta", focusAfter); }
    void btnOspedaliFromClick(QWidget *focusAfter) { pickHospital("luogo", "luogo_citta", focusAfter); }
    // The transported-persons dialog; then the button shows the count. Gives the count.
    int BtntraspClick(QAbstractButton *button);
    static QString transportedCaption(int count);
    // The new-client dialog over a row appended to the module's client table.
    void SpeedButton15Click();

    // The current time as the program stamps it ("hh.mm").
    static QString now();
    // Writes the time into `column`; with `onlyRegular`, the empty text unless stato is "REGOLARE".
    void stampTime(const QString &column, bool onlyRegular = false);

    // Colours a colour-code lookup by its code; "BIANCO"/"NERO" are refused (trasp_a emptied,
    // lookup white) and, with `warn`, the operator is told.
    void TRASP_COLOR(QComboBox *lookup, bool warn);
    static void setLookupColor(QComboBox *lookup, const QColor &c); // invalid: the window colour
    static QColor lookupColor(const QComboBox *lookup);             // invalid when none of its own

    // Lays the frame out for the outcome just chosen and sets the outcome-dependent columns.
    // `patients`: the 118 frame's second receipt, transported-persons button and patient radios.
    void STATOClick(bool patients);
    // One or two patients: the second receipt number (and its red mark) shown or hidden.
    void setPatients(bool two);
    void nPz1Click() { setPatients(false); }
    void nPz2Click() { setPatients(true); }

    // stato of the service row, trimmed.
    QString stato() const;
    bool isRegular() const { return stato() == QStringLiteral("REGOLARE"); }
    // Sets a column of the service row, putting it in edit when it is browsed.
    void setColumn(const QString &column, const QVariant &value);

    // A lookup whose drop-down list shows several columns of its list's rows side by side (the
    // lookup itself shows the first, its stored key); the list follows every refill by the binder.
    void listColumns(QComboBox *lookup, const QStringList &columns);
    // The vehicle lookup MEZZO lists code, type and model. Done for every frame when it is first
    // shown; a frame may call it earlier.
    void vehicleList();
    // Done for every frame when it is first shown: edits with the dynamic property "minChars" are
    // at least that many characters of their font wide; multi-line notes pass Tab on to the next
    // field instead of taking it as text and need no more height than three lines; margins narrowed
    // (compactMargins).
    void fitControls();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void setShown(const char *name, bool shown) const;
    void setEnabled(const char *name, bool enabled) const;
    void fillListColumns(QComboBox *lookup, const QStringList &columns, int first, int last);

    QPointer<QWidget> frame_;
    QPointer<TdmdServizi> dm_;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> leave_;
    QList<QPointer<QComboBox>> cleaners_;
    QHash<QString, QString> overlong_; // column -> the whole place composed, longer than the column
    bool vehicleList_ = false;
    bool fitted_ = false;
};

} // namespace reg
