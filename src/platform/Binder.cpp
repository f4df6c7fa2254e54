#include "platform/Binder.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/ElidedValue.h"
#include "platform/Errors.h"
#include "platform/LookupKeys.h"
#include "platform/LookupModel.h"
#include "platform/WidthLimit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

struct Updating {
    int &n;
    explicit Updating(int &c) : n(c) { ++n; }
    ~Updating() { --n; }
};

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// A masked edit with nothing typed in it: only its literals and blanks.
bool maskBlank(const QLineEdit *le)
{
    return !le->inputMask().isEmpty() && !le->hasAcceptableInput()
           && !le->text().contains(QRegularExpression(QStringLiteral("[0-9A-Za-z]")));
}

} // namespace

QString Binder::toInputMask(const QString &editMask)
{
    // Ours: '0' required digit, '9' optional digit, 'L' letter, 'A' alphanumeric, '!' leading
    // blanks trimmed, '\' literal; sections: mask;save literals;blank. Qt swaps '0' and '9'.
    const QString mask = editMask.section(u';', 0, 0);
    const QString blank = editMask.section(u';', 2, 2);
    QString out;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '!':
            break;
        case '0':
            out += u'9';
            break;
        case '9':
            out += u'0';
            break;
        case '#':
            out += u'#';
            break;
        case 'L':
            out += u'A';
            break;
        case 'l':
            out += u'a';
            break;
        case 'A':
            out += u'N';
            break;
        case 'a':
            out += u'n';
            break;
        case '\\':
            if (i + 1 < mask.size())
                out += u'\\' + QString(mask[++i]);
            break;
        case '>':
        case '<':
            out += c;
            break;
        case ':':
            // Times are kept with a dot between hours and minutes, typed or stamped alike.
            out += u'.';
            break;
        default:
            if (QStringLiteral("AaNnXx9D#HhBb<>!{}[]\\").contains(c))
                out += u'\\';
            out += c;
        }
    }
    if (!blank.isEmpty())
        out += u';' + blank.left(1);
    return out;
}

Binder *Binder::bind(QWidget *root, QObject *module) { return new Binder(root, module); }

Binder::Binder(QWidget *root, QObject *module) : QObject(root), root_(root), module_(module)
{
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString src = w->property("dataSource").toString();
        if (src.isEmpty())
            continue;
        auto *ds = module->findChild<DataSource *>(src);
        if (!ds)
            continue;
        Binding b;
        b.widget = w;
        b.source = ds;
        b.field = w->property("dataField").toString();
        const QString list = w->property("listSource").toString();
        if (!list.isEmpty())
            b.list = module->findChild<DataSource *>(list);
        b.keyField = w->property("keyField").toString();
        b.listField = w->property("listField").toString();
        b.upper = w->property("charCase").toString().compare(QStringLiteral("upper"), Qt::CaseInsensitive) == 0;
        if (w->property("valueChecked").isValid())
            b.checked = w->property("valueChecked").toString();
        if (w->property("valueUnchecked").isValid())
            b.unchecked = w->property("valueUnchecked").toString();
        b.fixedReadOnly = w->property("readOnly").toBool(); // the edits' own property, as the form sets it
        bindings_.append(b);
    }
    for (Binding &b : bindings_)
        attach(b);
    refreshAll();
}

Dataset *Binder::datasetOf(const Binding &b) const { return b.source ? b.source->dataset() : nullptr; }

LookupModel *Binder::sharedList(const Binding &b) const
{
    if (!b.list || !qobject_cast<QComboBox *>(b.widget.data()))
        return nullptr;
    return LookupModel::of(b.list->dataset(), b.keyField.isEmpty() ? b.listField : b.keyField,
                           b.listField.isEmpty() ? b.keyField : b.listField);
}

void Binder::watch(Dataset *ds)
{
    if (watched_.contains(ds))
        return;
    watched_.append(ds);
    // Each binding shown once, straight from this list: a control is shown by its own binding.
    auto showAllOn = [this, ds] {
        for (const Binding &b : std::as_const(bindings_))
            if (b.source && b.source->dataset() == ds)
                show(b);
    };
    connect(ds, &Dataset::currentChanged, this, showAllOn);
    connect(ds, &Dataset::stateChanged, this, showAllOn);
    connect(ds, &Dataset::rowsReset, this, showAllOn);
    connect(ds, &Dataset::fieldChanged, this, [this, ds](const QString &f) {
        for (const Binding &b : std::as_const(bindings_))
            if (b.source && b.source->dataset() == ds && b.field.compare(f, Qt::CaseInsensitive) == 0)
                show(b);
    });
}

void Binder::watchList(Dataset *list)
{
    if (watchedLists_.contains(list))
        return;
    watchedLists_.append(list);
    auto refill = [this, list] {
        for (const Binding &b : std::as_const(bindings_))
            if (b.widget && b.list && b.list->dataset() == list) {
                fillList(b);
                show(b);
            }
    };
    connect(list, &Dataset::rowsReset, this, refill);
    // A row posted to the list (a client added from a service) is offered at once.
    connect(list, &Dataset::rowChanged, this, refill);
}

void Binder::attach(Binding &b)
{
    Dataset *ds = datasetOf(b);
    if (!ds || !b.widget)
        return;
    QWidget *w = b.widget;
    watch(ds);
    if (Dataset *lds = b.list ? b.list->dataset() : nullptr)
        watchList(lds);

    auto find = [this, w]() -> const Binding * {
        for (const Binding &x : bindings_)
            if (x.widget == w)
                return &x;
        return nullptr;
    };

    if (auto *tv = qobject_cast<QTableView *>(w)) {
        auto *model = new DatasetModel(ds, tv);
        const QString cols = tv->property("columns").toString();
        if (!cols.isEmpty())
            model->setColumns(cols.split(u',', Qt::SkipEmptyParts));
        model->attachView(tv);
        return;
    }
    if (auto *le = qobject_cast<QLineEdit *>(w)) {
        const QString mask = le->property("editMask").toString();
        if (!mask.isEmpty()) {
            le->setInputMask(toInputMask(mask)); // a click into it while empty: see eventFilter
        } else {
            ElidedValue::install(le);
        }
        // The column's width, unless the form lets the operator type more (it is cut on storing).
        if (Field *f = ds->findField(b.field); f && f->size() > 0 && mask.isEmpty() && le->maxLength() == 32767)
            WidthLimit::install(le, f->size());
        // Edit and display formats take turns as the focus comes and goes (also when the edit
        // loses it by being disabled), once the edit has done with the focus change itself.
        le->installEventFilter(this);
        connect(le, &QLineEdit::textEdited, le, [this, le, find] {
            const Binding *x = find();
            if (!x || updating_)
                return;
            QString t = le->text(); // as the width limit left it
            if (x->upper && t != t.toUpper()) {
                const int pos = le->cursorPosition();
                t = t.toUpper();
                Updating u(updating_);
                le->setText(t);
                le->setCursorPosition(pos);
            }
            // A mask with nothing typed in it is an empty value.
            const QVariant v = maskBlank(le) ? QVariant() : QVariant(t);
            // A number or date still being typed ("-", "12,") is held as text until it reads as
            // one; what never does is told when the edit is left.
            write(*x, v, true);
        });
        connect(le, &QLineEdit::editingFinished, le, [this, le, find] {
            const Binding *x = find();
            Dataset *ds = x ? datasetOf(*x) : nullptr;
            if (!x || updating_ || !ds || !ds->isActive())
                return;
            const Field *f = ds->findField(x->field);
            if (isTextColumn(*x)) {
                // Text the column refused while it was typed (an impossible time) is told now.
                if (f && f->isRefused() && ds->isEditing())
                    write(*x, maskBlank(le) ? QVariant() : QVariant(le->text()));
                return;
            }
            if (f && le->text() != f->editText() && le->text() != f->displayText())
                write(*x, le->text().trimmed().isEmpty() ? QVariant() : QVariant(le->text()));
        });
        return;
    }
    if (auto *cb = qobject_cast<QComboBox *>(w)) {
        if (b.list) { // a held value (below, show) reads as any other value, not as a hint
            QPalette pal = cb->palette();
            pal.setBrush(QPalette::PlaceholderText, pal.brush(QPalette::ButtonText));
            cb->setPalette(pal);
        }
        if (LookupModel *shared = sharedList(b))
            shared->showIn(cb);
        else
            fillList(b);
        LookupKeys::install(cb); // typed text, blanks included, chooses the row
        ElidedValue::install(cb);
        connect(cb, &QComboBox::activated, cb, [this, cb, find](int index) {
            const Binding *x = find();
            if (!x || updating_)
                return;
            if (x->list && x->list->dataset()) {
                Dataset *lds = x->list->dataset();
                guard([&] { lds->moveTo(index); });
                write(*x, cb->itemData(index));
            } else {
                write(*x, cb->itemText(index));
            }
        });
        if (cb->isEditable()) {
            connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [this, find](const QString &text) {
                const Binding *x = find();
                if (!x || updating_ || x->list)
                    return;
                write(*x, x->upper ? text.toUpper() : text);
            });
        }
        return;
    }
    if (auto *ck = qobject_cast<QCheckBox *>(w)) {
        connect(ck, &QCheckBox::clicked, ck, [this, ck, find](bool on) {
            const Binding *x = find();
            if (!x || updating_)
                return;
            Q_UNUSED(ck);
            write(*x, on ? x->checked : x->unchecked);
        });
        return;
    }
    if (auto *de = qobject_cast<QDateEdit *>(w)) {
        de->setSpecialValueText(QStringLiteral(" "));
        de->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        connect(de, &QDateEdit::userDateChanged, de, [this, de, find](const QDate &d) {
            const Binding *x = find();
            if (!x || updating_)
                return;
            write(*x, d == de->minimumDate() ? QVariant() : QVariant(d));
        });
        return;
    }
    if (auto *pe = qobject_cast<QPlainTextEdit *>(w)) {
        connect(pe, &QPlainTextEdit::textChanged, pe, [this, pe, find] {
            const Binding *x = find();
            if (!x || updating_)
                return;
            write(*x, pe->toPlainText());
        });
        return;
    }
    if (auto *te = qobject_cast<QTextEdit *>(w)) {
        connect(te, &QTextEdit::textChanged, te, [this, te, find] {
            const Binding *x = find();
            if (!x || updating_)
                return;
            write(*x, te->toPlainText());
        });
        return;
    }
    if (auto *sb = qobject_cast<QSpinBox *>(w)) {
        connect(sb, &QSpinBox::valueChanged, sb, [this, find](int v) {
            const Binding *x = find();
            if (x && !updating_)
                write(*x, v);
        });
        return;
    }
    if (auto *ds2 = qobject_cast<QDoubleSpinBox *>(w)) {
        connect(ds2, &QDoubleSpinBox::valueChanged, ds2, [this, find](double v) {
            const Binding *x = find();
            if (x && !updating_)
                write(*x, v);
        });
        return;
    }
}

bool Binder::storesShownText(const Binding &b)
{
    return b.keyField.isEmpty() || b.listField.isEmpty() || b.keyField.compare(b.listField, Qt::CaseInsensitive) == 0;
}

bool Binder::isTextColumn(const Binding &b) const
{
    Dataset *ds = datasetOf(b);
    const Field *f = ds ? ds->findField(b.field) : nullptr;
    if (!f)
        return true;
    const FieldType t = f->type();
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo || t == FieldType::Blob;
}

void Binder::write(const Binding &b, const QVariant &v, bool quiet)
{
    Dataset *ds = datasetOf(b);
    if (!ds || !ds->isActive())
        return;
    bool written = false;
    guard([&] {
        Updating u(updating_);
        if (!ds->isEditing()) {
            if (!b.source->autoEdit())
                return;
            ds->edit();
        }
        try {
            ds->fieldByName(b.field)->setValue(v);
            written = true;
        } catch (const FieldValueError &) {
            if (!quiet)
                throw;
        }
    });
    // A value the column refuses (a date or number that does not convert): the edit keeps the focus.
    if (!written && !quiet && b.widget && qobject_cast<QLineEdit *>(b.widget.data()) && ds->isEditing())
        b.widget->setFocus();
}

void Binder::fillList(const Binding &b)
{
    auto *cb = qobject_cast<QComboBox *>(b.widget.data());
    if (!cb || !b.list || !b.list->dataset())
        return;
    if (sharedList(b))
        return; // the shared model follows its list by itself
    Dataset *lds = b.list->dataset();
    Updating u(updating_);
    cb->clear();
    if (!lds->isActive())
        return;
    Field *lf = lds->findField(b.listField.isEmpty() ? b.keyField : b.listField);
    Field *kf = lds->findField(b.keyField.isEmpty() ? b.listField : b.keyField);
    if (!lf || !kf)
        return;
    for (int r = 0; r < lds->loadedCount(); ++r) {
        const QVariant text = lds->loadedValue(r, lf->index());
        cb->addItem(text.toString().trimmed(), lds->loadedValue(r, kf->index()));
    }
}

void Binder::show(const Binding &b)
{
    QWidget *w = b.widget;
    Dataset *ds = datasetOf(b);
    if (!w || !ds)
        return;
    const bool writing = updating_ > 0; // shown again while a control's own input is written
    Updating u(updating_);
    if (qobject_cast<QTableView *>(w))
        return; // its model keeps the grid on the current row
    Field *f = ds->isActive() ? ds->findField(b.field) : nullptr;
    const QVariant v = f ? f->value() : QVariant();
    const bool ro = !f || ds->isReadOnly() || f->readOnly();
    if (auto *le = qobject_cast<QLineEdit *>(w)) {
        QString t = f ? (le->hasFocus() ? f->editText() : f->displayText()) : QString();
        if (f && f->isRefused())
            t = f->refusedText(); // the operator's text until it is corrected or the edit ends
        // A fixed-width column drops trailing blanks: keep those the operator is still typing.
        if (writing && f && f->type() == FieldType::FixedChar && le->text().startsWith(t)
            && le->text().mid(t.size()).trimmed().isEmpty())
            t = le->text();
        // A number being typed keeps the operator's text while it reads as the value written.
        if (writing && f && (f->type() == FieldType::Float || f->type() == FieldType::Integer)) {
            try {
                if (f->coerce(le->text()) == v)
                    t = le->text();
            } catch (const Error &) {
            }
        }
        if (le->text() != t || (t.isEmpty() && !le->inputMask().isEmpty())) {
            if (t.isEmpty() && !le->inputMask().isEmpty())
                le->clear();
            else if (le->text() != t)
                le->setText(t);
        }
        le->setReadOnly(b.fixedReadOnly || ro);
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        if (b.list) {
            auto *shared = qobject_cast<LookupModel *>(cb->model());
            int idx = shared ? shared->rowOfKey(v) : -1;
            for (int i = 0; !shared && i < cb->count() && !isNull(v); ++i) {
                const QVariant d = cb->itemData(i);
                if (d == v || d.toString().trimmed().compare(v.toString().trimmed(), Qt::CaseInsensitive) == 0) {
                    idx = i;
                    break;
                }
            }
            // A stored value that the list no longer offers (a person since put on leave) is
            // still the row's: the lookup shows it as it is stored, never an empty box.
            const QString held = idx < 0 && !isNull(v) && storesShownText(b) ? v.toString().trimmed() : QString();
            if (!cb->isEditable() && cb->placeholderText() != held) {
                const QSignalBlocker quiet(cb);
                const int was = cb->currentIndex();
                cb->setPlaceholderText(held);
                cb->setCurrentIndex(was); // clearing it would select the first row
            }
            cb->setCurrentIndex(idx);
            if (idx < 0 && cb->isEditable())
                cb->setEditText(f ? f->asString() : QString());
        } else {
            const QString t = f ? f->asString() : QString();
            const int idx = cb->findText(t, Qt::MatchFixedString);
            if (cb->isEditable()) {
                if (cb->currentText() != t)
                    cb->setEditText(t);
            } else {
                cb->setCurrentIndex(idx);
            }
        }
    } else if (auto *ck = qobject_cast<QCheckBox *>(w)) {
        ck->setChecked(!isNull(v) && v.toString().trimmed().compare(b.checked, Qt::CaseInsensitive) == 0);
    } else if (auto *de = qobject_cast<QDateEdit *>(w)) {
        de->setDate(isNull(v) ? de->minimumDate() : v.toDate());
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(w)) {
        const QString t = f ? f->asString() : QString();
        if (pe->toPlainText() != t)
            pe->setPlainText(t);
        pe->setReadOnly(b.fixedReadOnly || ro);
    } else if (auto *te = qobject_cast<QTextEdit *>(w)) {
        const QString t = f ? f->asString() : QString();
        if (te->toPlainText() != t)
            te->setPlainText(t);
        te->setReadOnly(b.fixedReadOnly || ro);
    } else if (auto *sb = qobject_cast<QSpinBox *>(w)) {
        sb->setValue(v.toInt());
    } else if (auto *dsb = qobject_cast<QDoubleSpinBox *>(w)) {
        dsb->setValue(v.toDouble());
    } else if (auto *lb = qobject_cast<QLabel *>(w)) {
        lb->setText(f ? f->displayText() : QString());
    }
}

void Binder::refreshAll()
{
    for (const Binding &b : bindings_) {
        fillList(b);
        show(b);
    }
}

void Binder::rebind() { refreshAll(); }

bool Binder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        QPointer<QWidget> w = qobject_cast<QWidget *>(watched);
        QMetaObject::invokeMethod(
            this,
            [this, w] {
                for (const Binding &b : bindings_) {
                    Dataset *ds = datasetOf(b);
                    const Field *f = ds && ds->isActive() ? ds->findField(b.field) : nullptr;
                    if (w && b.widget == w && f && f->editText() != f->displayText())
                        show(b);
                }
            },
            Qt::QueuedConnection);
    }
    // A click into an empty masked edit leaves the cursor where it landed, past the mask's first
    // place when the click was right of it, and what is typed then falls off the end: the cursor
    // goes to the start, so that typing always fills the mask from its first place.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto *le = qobject_cast<QLineEdit *>(watched); le && maskBlank(le) && !le->hasSelectedText())
            le->setCursorPosition(0);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
