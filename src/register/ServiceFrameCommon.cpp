/*
 * Carries out the reactions the service frames share: it handles focus changes, keys and clicks
 * and writes the outcome into the current row of the service table. Most writes pass through
 * setColumn, which puts the row in edit first. One event filter serves the frame and the widgets
 * registered through onLeave and CleanComboBox, and the frame's show event starts the sizing and
 * the vehicle list. Places too long for their column are remembered by genLuogo, and
 * refuseOverlongPlace has to be called before the row is saved to stop them.
 */
#include "register/ServiceFrameCommon.h"

#include "frame/UntCommon.h"
#include "frame/UntStrade.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Field.h"
#include "register/FrameMetrics.h"
#include "register/UntCliente.h"
#include "register/UntOspedale.h"
#include "register/UntTrasportato.h"
#include "register/dmServizi.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QTime>

#include <memory>

namespace reg {

using namespace platform;

namespace {
const char *const kColorProperty = "lookupColor";
}

// The frame is the QObject parent, so this object is destroyed with it. Both pointers are
// QPointers and turn null if their target goes first, which eventFilter relies on during teardown.
ServiceFrameCommon::ServiceFrameCommon(QWidget *frame, TdmdServizi *dm) : QObject(frame), frame_(frame), dm_(dm)
{
    frame->installEventFilter(this); // its first showing completes the shared controls
}

TdmdServizi *ServiceFrameCommon::dm() const { return dm_; }

Table *ServiceFrameCommon::servizi() const { return dm_->TblServizi; }

// A widget may be registered more than once: its handlers then run in the order of registration,
// while Qt keeps a single entry for a filter installed repeatedly. A null widget is ignored, so a
// frame can pass a control it lacks.
void ServiceFrameCommon::onLeave(QWidget *w, std::function<void()> fn)
{
    if (!w)
        return;
    w->installEventFilter(this);
    leave_.append({w, std::move(fn)});
}

void ServiceFrameCommon::onChoice(QComboBox *lookup, std::function<void()> fn)
{
    if (!lookup)
        return;
    // Connected after the binder's own handler, so the column already holds the choice.
    connect(lookup, &QComboBox::activated, this, [fn = std::move(fn)](int) { guard(fn); });
}

void ServiceFrameCommon::upperCase(QLineEdit *edit)
{
    if (!edit)
        return;
    // textEdited is emitted for typing but not for setText(), so the replacement below does not
    // call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString up = text.toUpper();
        if (up == text)
            return;
        // setText() moves the cursor to the end. Typing "o" into "VIA RMA" after the R leaves the
        // cursor at 6, and it must return there for the next letter to land in the right place.
        const int pos = edit->cursorPosition();
        edit->setText(up);
        edit->setCursorPosition(pos);
    });
}

bool ServiceFrameCommon::eventFilter(QObject *watched, QEvent *event)
{
    if (!dm_) // the service's module is gone: the frame is being taken down
        return false;
    // A show event comes each time the frame's tab is shown again; the two methods keep flags of
    // their own so that the work is done once.
    if (watched == frame_ && event->type() == QEvent::Show) {
        fitControls();
        vehicleList();
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Opening a lookup's list or another window is not leaving the control.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // A widget destroyed since its registration has become a null pointer here and matches
            // nothing, so its handler, which may have captured it, is not run.
            for (const auto &[w, fn] : std::as_const(leave_))
                if (w == watched)
                    guard(fn);
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace) {
        for (const QPointer<QComboBox> &cb : std::as_const(cleaners_)) {
            if (cb != watched)
                continue;
            const QString field = cb->property("dataField").toString();
            guard([&] {
                if (cb->property("dataSource").toString().isEmpty() || field.isEmpty())
                    cb->setCurrentIndex(-1);
                else
                    setColumn(field, QVariant());
            });
        }
    }
    return false; // every key and focus change goes on to the control as usual
}

void ServiceFrameCommon::CleanComboBox(QComboBox *lookup)
{
    if (!lookup)
        return;
    lookup->installEventFilter(this);
    cleaners_.append(lookup);
}

// The row is left in edit after the write, even if the value equals the old one; posting or
// cancelling it is up to the caller.
void ServiceFrameCommon::setColumn(const QString &column, const QVariant &value)
{
    Table *s = servizi();
    if (!s->isEditing())
        s->edit();
    s->setValue(column, value);
}

// A closed table or a missing column gives the empty text, so isRegular() is false in both cases
// and stampTime with onlyRegular writes no time.
QString ServiceFrameCommon::stato() const
{
    Field *f = servizi()->isActive() ? servizi()->findField(QStringLiteral("stato")) : nullptr;
    return f ? f->asString().trimmed() : QString();
}

void ServiceFrameCommon::MEZZOClick(QComboBox *mezzo)
{
    frame::SetTabCaption(mezzo->currentText(), servizi()->fieldByName(QStringLiteral("num"))->asString());
}

// With the box ticked the house number is dropped even if no crossing was typed: "VIA ROMA", "12"
// and an empty crossing give "VIA ROMA". The street is not checked, so an empty one with number 12
// gives " N. 12".
QString ServiceFrameCommon::placeText(const QString &street, const QString &number, bool crossingTicked,
                                      const QString &crossing)
{
    if (crossingTicked)
        return crossing.isEmpty() ? street : street + QStringLiteral(" INCROCIO CON ") + crossing;
    return number.isEmpty() ? street : street + QStringLiteral(" N. ") + number;
}

// A null edit counts as empty text. The place is rebuilt from the edits alone, so whatever the
// column held before is replaced.
void ServiceFrameCommon::genLuogo(const QString &column, QLineEdit *street, QLineEdit *number, QCheckBox *crossingBox,
                                  QLineEdit *crossing)
{
    const bool ticked = crossingBox && crossingBox->isChecked();
    const QString place = placeText(street ? street->text() : QString(), number ? number->text() : QString(), ticked,
                                    crossing ? crossing->text() : QString());
    const platform::Field *f = servizi()->findField(column);
    // Too long means that cutting to the column's size changes the text: with a size of 40, a
    // place of 43 characters is remembered and one of 40 is not. Composing a shorter place later
    // removes the entry, which lifts the refusal. A size of zero or less is taken as no limit.
    if (f && f->size() > 0 && platform::leftChars(place, f->size()) != place)
        overlong_.insert(column, place);
    else
        overlong_.remove(column);
    setColumn(column, place);
}

// An entry counts only while the column still holds the cut form of the remembered place. With
// both places too long, which one is reported first is not fixed, since a QHash has no order.
void ServiceFrameCommon::refuseOverlongPlace() const
{
    for (auto it = overlong_.cbegin(); it != overlong_.cend(); ++it) {
        const platform::Field *f = servizi()->findField(it.key());
        // Not if the place was replaced since (a hospital picked, a template copied).
        if (!f || f->asString() != platform::leftChars(it.value(), f->size()))
            continue;
        const QString what = it.key() == QLatin1String("destinaz") ? QStringLiteral("La destinazione")
                                                                   : QStringLiteral("Il luogo dell'intervento");
        messageDlg(QStringLiteral("%1 \"%2\" ha %3 caratteri: se ne possono registrare al massimo %4.\n"
                                  "Abbreviare la via, il numero civico o l'incrocio, poi registrare di nuovo.")
                       .arg(what, it.value())
                       .arg(it.value().size())
                       .arg(f->size()),
                   MsgKind::Warning, mbOK);
        abortSilently();
    }
}

// Only numberLabel may be null. The hidden edit keeps its text, so unticking the box brings the
// earlier house number back into luogo. The place is composed last, from the new state of the box.
void ServiceFrameCommon::chkIncrocioClick(QCheckBox *box, QLineEdit *street, QLineEdit *number, QLineEdit *crossing,
                                          QWidget *numberLabel)
{
    const bool ticked = box->isChecked();
    number->setVisible(!ticked);
    number->setEnabled(!ticked);
    if (numberLabel)
        numberLabel->setVisible(!ticked);
    crossing->setVisible(ticked);
    crossing->setEnabled(ticked);
    genLuogo(QStringLiteral("luogo"), street, number, box, crossing);
}

void ServiceFrameCommon::GetMapClick(QLineEdit *town, QLineEdit *street, QLineEdit *number)
{
    if (town->text().isEmpty() || street->text().isEmpty()) {
        messageDlg(QStringLiteral("Inserire un'indirizzo valido."), MsgKind::Warning, mbOK);
        // The lines below count on this call not returning, since they would otherwise search the
        // map with an incomplete address.
        abortSilently();
    }
    // The map window is made on first use and then kept, so later searches reuse it.
    if (!frame::FrmStrade)
        frame::FrmStrade = frame::CreateFrmStrade();
    // The number goes with the street even when the crossing is ticked.
    frame::FrmStrade->IndividuaSuMappa(town->text(), street->text() + u' ' + number->text());
    frame::FrmStrade->show();
    // show() does nothing for a window that is already visible; raise() brings it back from behind
    // the others.
    frame::FrmStrade->raise();
}

bool ServiceFrameCommon::pickHospital(const QString &placeColumn, const QString &townColumn, QWidget *focusAfter)
{
    std::unique_ptr<TFrmOspedali> dlg(new TFrmOspedali(frame_, dm_));
    FrmOspedali = dlg.get();
    // Declared after the dialog, so it is destroyed before it: the global pointer is null by the
    // time the dialog is deleted, on every way out, exceptions included.
    struct Clear {
        ~Clear() { FrmOspedali = nullptr; }
    } clear;
    if (dlg->exec() != TFrmOspedali::mrYes)
        return false;
    // The choice is read from the current row of the hospital table, so nothing may move that
    // table between the dialog's end and the two writes.
    Table *h = dm_->TblOspedali;
    setColumn(placeColumn, h->fieldByName(QStringLiteral("ospedale"))->value());
    setColumn(townColumn, h->fieldByName(QStringLiteral("paese"))->value());
    if (focusAfter)
        focusAfter->setFocus();
    return true;
}

// The number is part of the caption: 0 gives "0 &Trasportati" and 1 gives "1 &Trasportato". The
// ampersand makes T the shortcut in both forms.
QString ServiceFrameCommon::transportedCaption(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" &Trasportato") : QStringLiteral(" &Trasportati"));
}

// The dialog's result is not used: the count comes from the table, so it is right however the
// dialog was closed. The inner block destroys the dialog before the rows are counted.
int ServiceFrameCommon::BtntraspClick(QAbstractButton *button)
{
    {
        TFrmCaricato dlg(frame_, dm_);
        dlg.exec();
    }
    const int count = dm_->TblTrasport->recordCount();
    button->setText(transportedCaption(count));
    return count;
}

void ServiceFrameCommon::SpeedButton15Click()
{
    TFrmCliente dlg(frame_, dm_);
    FrmCliente = &dlg;
    // As in pickHospital, the global pointer is cleared before the dialog itself goes.
    struct Clear {
        ~Clear() { FrmCliente = nullptr; }
    } clear;
    // Appended before the dialog runs, so that it opens on the new row and not on an existing
    // client.
    dm_->tblCliente->append();
    dlg.exec();
}

// Without an AM/PM mark Qt counts 24 hours, with leading zeros: five past eight in the morning is
// "08.05", in the evening "20.05".
QString ServiceFrameCommon::now() { return QTime::currentTime().toString(QStringLiteral("hh.mm")); }

// The empty text also replaces a time already in the column.
void ServiceFrameCommon::stampTime(const QString &column, bool onlyRegular)
{
    setColumn(column, onlyRegular && !isRegular() ? QString() : now());
}

void ServiceFrameCommon::setLookupColor(QComboBox *lookup, const QColor &c)
{
    // The colour is kept as a property besides the palette, so lookupColor can tell a colour set
    // here from one inherited from the desktop.
    lookup->setProperty(kColorProperty, c);
    if (!c.isValid()) {
        lookup->setPalette(QPalette());
        return;
    }
    // Which role paints the box depends on the style and on whether the lookup is editable, so all
    // three backgrounds are set. Black text keeps the code readable on these colours under a dark
    // desktop theme.
    QPalette p = lookup->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    lookup->setPalette(p);
}

QColor ServiceFrameCommon::lookupColor(const QComboBox *lookup) { return lookup->property(kColorProperty).value<QColor>(); }

// Goes by the text shown, not by the stored column. A text other than the five codes leaves the
// present colour as it is.
void ServiceFrameCommon::TRASP_COLOR(QComboBox *lookup, bool warn)
{
    const QString code = lookup->currentText().trimmed();
    if (code == QStringLiteral("BIANCO") || code == QStringLiteral("NERO")) {
        // These codes belong to the outcome: the dispatch code cannot take them.
        if (lookup->objectName() == QStringLiteral("TRASP_A"))
            setColumn(QStringLiteral("trasp_a"), QVariant());
        setLookupColor(lookup, Qt::white);
        if (warn) {
            messageDlg(QStringLiteral("Il codice colore specificato non è valido"), MsgKind::Warning, mbOK);
            lookup->setFocus();
        }
    }
    // code was read before trasp_a was emptied, so after a refused code none of these comparisons
    // match and the lookup stays white.
    if (code == QStringLiteral("VERDE"))
        setLookupColor(lookup, QColor(0x00, 0xFF, 0x00));
    else if (code == QStringLiteral("GIALLO"))
        setLookupColor(lookup, QColor(0xFF, 0xFF, 0x00));
    else if (code == QStringLiteral("ROSSO"))
        setLookupColor(lookup, QColor(0xFF, 0x00, 0x00));
}

void ServiceFrameCommon::setShown(const char *name, bool shown) const
{
    if (QWidget *w = control(name))
        w->setVisible(shown);
}

void ServiceFrameCommon::setEnabled(const char *name, bool enabled) const
{
    if (QWidget *w = control(name))
        w->setEnabled(enabled);
}

void ServiceFrameCommon::STATOClick(bool patients)
{
    Table *outcomes = dm_->TblStato;
    // The outcome is the current row of the outcomes table, not the stato column, so that table
    // must stand on the chosen row before the call. -1 stands for no outcome.
    const int code = outcomes->isActive() && !outcomes->isEmpty()
                         ? outcomes->fieldByName(QStringLiteral("cod"))->asString().trimmed().toInt()
                         : -1;

    // The layout of no outcome first.
    if (auto *r = control<QComboBox>("TRASP_R"))
        setLookupColor(r, QColor());
    for (const char *name : {"DESTINAZ", "destinaz_citta", "TRASP_R", "ORA_DEST", "ORA_CARIC", "sbcaricato", "lblF7",
                             "sbdestinazione", "lblF8", "btnOspedaliTo"})
        setShown(name, false);
    setEnabled("TRASP_R", true);
    setShown("LabelLibero", true);
    setShown("LabelInterrotta", false);
    for (const char *name : {"ORA_POSTO", "sbposto", "lblF6"})
        setShown(name, true);
    if (patients) {
        for (const char *name : {"labelBolla2pz", "bolla2pz", "reqBolla2pz"})
            setShown(name, false);
        for (const char *name : {"Btntrasp", "nPz1", "nPz2"})
            setEnabled(name, false);
    }

    // The destination controls are hidden for these outcomes, so values left in the columns would
    // be saved without the operator seeing them.
    const auto clearDestination = [this] {
        for (const char *column : {"destinaz", "destinaz_citta", "ora_dest"})
            setColumn(QString::fromLatin1(column), QVariant());
    };
    switch (code) {
    case 0:
    case 4:
        // Outcomes 0 and 4 fix the colour themselves: 0 writes BIANCO, 4 writes NERO. The lookup
        // is shown to tell the operator, but disabled so that it cannot be changed.
        setColumn(QStringLiteral("trasp_r"), code == 0 ? QStringLiteral("BIANCO") : QStringLiteral("NERO"));
        clearDestination();
        setShown("TRASP_R", true);
        setEnabled("TRASP_R", false);
        break;
    case 1:
    case 2:
    case 3:
        // A change among outcomes 1, 2 and 3 keeps the destination but empties the colour, which
        // has to be chosen again.
        setColumn(QStringLiteral("trasp_r"), QVariant());
        for (const char *name : {"DESTINAZ", "destinaz_citta", "ORA_CARIC", "TRASP_R", "ORA_DEST", "sbcaricato", "lblF7",
                                 "sbdestinazione", "lblF8", "btnOspedaliTo", "COSTO"})
            setShown(name, true);
        if (patients) {
            for (const char *name : {"Btntrasp", "nPz1", "nPz2"})
                setEnabled(name, true);
            // The crew box follows the MSA tick; a frame without that tick box gets it disabled.
            auto *msa = control<QCheckBox>("chkMSA");
            setEnabled("chkBoxEquipe", msa && msa->isChecked());
        }
        break;
    case 5:
        setColumn(QStringLiteral("trasp_r"), QVariant());
        clearDestination();
        setShown("LabelLibero", false);
        setShown("LabelInterrotta", true);
        for (const char *name : {"ORA_POSTO", "sbposto", "lblF6"})
            setShown(name, false);
        break;
    case 6:
        setColumn(QStringLiteral("trasp_r"), QVariant());
        clearDestination();
        break;
    // Other codes, -1 included, get the reset layout and leave the columns untouched.
    default:
        break;
    }
}

void ServiceFrameCommon::fitControls()
{
    if (fitted_ || !frame_)
        return;
    fitted_ = true;
    compactMargins(frame_);
    for (QLineEdit *e : frame_->findChildren<QLineEdit *>()) {
        // An edit without the property reads as 0 and keeps its own width.
        const int chars = e->property("minChars").toInt();
        if (chars <= 0)
            continue;
        // The style adds its frame and margins to the bare text size. With minChars 5 and an
        // average character of 7 pixels the text part is 5 * 7 + 4 = 39.
        QStyleOptionFrame opt;
        opt.initFrom(e);
        const QSize text(e->fontMetrics().averageCharWidth() * chars + 4, e->fontMetrics().height());
        e->setMinimumWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, e).width());
    }
    for (QTextEdit *t : frame_->findChildren<QTextEdit *>()) {
        t->setTabChangesFocus(true);
        fitNotes(t, 3);
    }
    for (QPlainTextEdit *t : frame_->findChildren<QPlainTextEdit *>())
        t->setTabChangesFocus(true);
}

void ServiceFrameCommon::vehicleList()
{
    if (vehicleList_)
        return;
    if (auto *mezzo = control<QComboBox>("MEZZO")) {
        // Set only once MEZZO is found, so a frame without it is looked at again on its next show.
        // Running listColumns twice on one lookup would connect the row handler twice.
        vehicleList_ = true;
        listColumns(mezzo, {QStringLiteral("cod_auto"), QStringLiteral("tipo"), QStringLiteral("modello")});
    }
}

// Needs the standard item model a combo box has by default, and at least two columns; otherwise
// the lookup keeps its plain list.
void ServiceFrameCommon::listColumns(QComboBox *lookup, const QStringList &columns)
{
    auto *model = qobject_cast<QStandardItemModel *>(lookup->model());
    if (!model || columns.size() < 2)
        return;
    // Made without a parent: setView() takes it, and a view made inside the form would first join
    // the whole window's focus chain only to leave it again.
    auto *view = new QTableView;
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lookup->setView(view);
    model->setColumnCount(int(columns.size()));
    // The binder adds the list's rows one by one; each row gets its other columns as it comes.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this, lookup, columns](const QModelIndex &, int first, int last) {
        fillListColumns(lookup, columns, first, last);
    });
    // Rows already in the list send no rowsInserted, so they are filled here. With an empty list
    // the last row is -1 and no row is touched.
    fillListColumns(lookup, columns, 0, lookup->count() - 1);
}

// Finds each row's record by key and not by position, so the lookup and its list may be in
// different orders. A key without a record leaves the extra cells empty.
void ServiceFrameCommon::fillListColumns(QComboBox *lookup, const QStringList &columns, int first, int last)
{
    auto *model = qobject_cast<QStandardItemModel *>(lookup->model());
    auto *source = dm_ ? dm_->findChild<DataSource *>(lookup->property("listSource").toString()) : nullptr;
    Dataset *list = source ? source->dataset() : nullptr;
    if (!model || !list || !list->isActive())
        return;
    const Field *key = list->findField(lookup->property("keyField").toString());
    if (!key)
        return;
    QList<int> fields;
    for (const QString &c : columns) {
        const Field *f = list->findField(c);
        // A column the list lacks is marked -1 and gives an empty cell, which keeps the other
        // columns in their places.
        fields << (f ? f->index() : -1);
    }
    for (int i = std::max(0, first); i <= last && i < model->rowCount(); ++i) {
        const QVariant k = lookup->itemData(i);
        for (int r = 0; r < list->loadedCount(); ++r) {
            // Both keys are compared as trimmed text, so a number matches its text form and padded
            // codes match: "A1  " finds "A1". The first match wins.
            if (list->loadedValue(r, key->index()).toString().trimmed() != k.toString().trimmed())
                continue;
            // Starts at 1 because column 0 is the item the lookup itself shows.
            for (int c = 1; c < fields.size(); ++c)
                model->setItem(i, c, new QStandardItem(fields[c] < 0 ? QString() : list->loadedValue(r, fields[c]).toString().trimmed()));
            break;
        }
    }
    // The list as wide as its columns, however narrow the lookup.
    auto *view = qobject_cast<QTableView *>(lookup->view());
    if (!view)
        return;
    // This brings the widths back to their contents on every refill; without it the 12 pixels
    // added below would pile up. Columns of 40, 60 and 80 become 52, 72 and 92, so the list gets
    // 216 plus its frame and the vertical scroll bar.
    view->resizeColumnsToContents();
    int width = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    for (int c = 0; c < model->columnCount(); ++c) {
        view->setColumnWidth(c, view->columnWidth(c) + 12); // apart from one another
        width += view->columnWidth(c);
    }
    view->setMinimumWidth(width);
}

// Hiding does not clear bolla2pz: a number already typed stays in the edit.
void ServiceFrameCommon::setPatients(bool two)
{
    for (const char *name : {"labelBolla2pz", "bolla2pz", "reqBolla2pz"}) {
        setShown(name, two);
        setEnabled(name, two);
    }
}

} // namespace reg
