#pragma once

// What the tests of the service-type frames share: a service form opened as "Nuova Missione"
// does, an operator's gestures on its frame, and a look at a stored service in the service list
// and on the service card.

#include "TestDb.h"

#include "frame/UntMain.h"
#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "register/UntElServ.h"
#include "register/UntReport.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <map>

namespace kit {

// What every frame test opens once: a fresh database with three volunteers, the main module over
// it with the shared datasets open, and the home page that a save refreshes. False when the module
// cannot be opened.
inline bool openFrameTestModule(testdb::MainModule &mod, const QString &database)
{
    testdb::freshDatabase(database);
    testdb::adminSql(database, "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI', 0, 0), "
                               "('BIANCHI', 0, 0), ('VERDI', 0, 0);");
    if (!mod.open(database, "[FEED]\nFEEDRSS=False\n"))
        return false;
    mod->OpenDatasets();
    frame::FrmMain = new frame::TFrmMain;
    return true;
}

// After each test: the forms it left open closed, any transaction it left rolled back.
inline void closeFrameTestForms(testdb::MainModule &mod, testdb::OpenWindows<reg::TfrmServizi> &forms)
{
    forms.closeAll();
    if (mod->Database->inTransaction())
        mod->Database->rollback();
}

inline void closeFrameTestModule(testdb::MainModule &mod)
{
    delete frame::FrmMain;
    frame::FrmMain = nullptr;
    mod->CloseDatasets();
    mod.reset();
}

// The frame of `form` as its own class; null when it shows another one.
template <class F> F *frameOf(reg::TfrmServizi *form) { return qobject_cast<F *>(form->FrameServizio()); }

// A new service form with the service type `type` chosen, and the widgets of its frame `F` (null
// when the form shows another frame).
template <class F>
auto openWithFrame(testdb::OpenWindows<reg::TfrmServizi> &forms, const char *type)
    -> std::pair<reg::TfrmServizi *, decltype(std::declval<F>().ui)>
{
    reg::TfrmServizi *f = forms.open();
    testdb::choose(f->TIPO, type);
    F *frame = frameOf<F>(f);
    return {f, frame ? frame->ui : nullptr};
}

// The operator picks the first item of `cb` that starts with `text`.
inline void pick(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text, Qt::MatchStartsWith);
    QVERIFY2(i >= 0, qPrintable(cb->objectName() + ": no item " + text));
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

using testdb::typeInto;

// The focus leaves `w` as when the operator tabs away.
inline void leave(QWidget *w)
{
    QFocusEvent ev(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &ev);
}

inline QVariant col(reg::TfrmServizi *form, const char *column)
{
    return form->dmServizio()->TblServizi->value(QString::fromLatin1(column));
}

// The grey function-key label that stands right after `button` in its row.
inline QString keyBeside(QWidget *button)
{
    QLayout *row = nullptr;
    for (QLayout *l : button->parentWidget()->findChildren<QLayout *>())
        if (l->indexOf(button) >= 0)
            row = l;
    if (!row)
        return {};
    const int at = row->indexOf(button);
    QLayoutItem *next = row->itemAt(at + 1);
    auto *label = next ? qobject_cast<QLabel *>(next->widget()) : nullptr;
    return label ? label->text() : QString();
}

// The text of the caption in column 0 of the grid row that holds `w` (directly or in a row layout);
// for a control that spans the caption column, the caption on the row above it.
inline QString captionOf(QWidget *w)
{
    for (QGridLayout *g : w->window()->findChildren<QGridLayout *>()) {
        for (int i = 0; i < g->count(); ++i) {
            QLayoutItem *item = g->itemAt(i);
            const bool holds = item->widget() == w || (item->layout() && item->layout()->indexOf(w) >= 0);
            if (!holds)
                continue;
            int row, column, rs, cs;
            g->getItemPosition(i, &row, &column, &rs, &cs);
            QLayoutItem *cap = g->itemAtPosition(column == 0 && row > 0 ? row - 1 : row, 0);
            if (auto *l = cap && cap->widget() ? qobject_cast<QLabel *>(cap->widget()) : nullptr)
                return l->text();
            if (cap && cap->layout()) // the free time's two captions, one shown at a time
                for (int j = 0; j < cap->layout()->count(); ++j)
                    if (auto *l = qobject_cast<QLabel *>(cap->layout()->itemAt(j)->widget()); l && !l->isHidden())
                        return l->text();
            return {};
        }
    }
    return {};
}

// Runs `act` on the modal dialog of type D once it shows; the dialog is closed after a while
// whatever happens, so a fault cannot hang the run.
template <class D> void whenModal(std::function<void(D *)> act)
{
    testdb::whenModal<D>([act](D *w) {
        QPointer<D> keep = w;
        QTimer::singleShot(5000, [keep] {
            if (keep && keep->isVisible())
                keep->done(-1);
        });
        act(w);
    });
}

// Registers the service with "&Registra": the form closes once the service is stored.
inline void registerService(reg::TfrmServizi *form, const testdb::MessageRecorder &messages)
{
    QPointer<reg::TfrmServizi> f = form;
    form->BtnSave->click();
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QTRY_VERIFY(f.isNull());
}

// The values that the service list shows for service `num`, by column title.
inline std::map<QString, QString> listedService(int num)
{
    std::map<QString, QString> shown;
    auto *list = new reg::TFrmElServ;
    reg::FrmElServ = list;
    list->show();
    // Looked for from the end, a screen at a time, as the operator would: the grid holds the rows
    // on screen only.
    auto *grid = list->findChild<platform::WindowedGrid *>("grdServizi");
    const QAbstractItemModel *m = grid->model();
    for (int top = grid->totalRows() - 1; top >= 0 && shown.empty(); top -= grid->visibleRows()) {
        grid->scrollToRow(top, QAbstractItemView::PositionAtBottom);
        for (int r = m->rowCount() - 1; r >= 0; --r) {
            if (m->index(r, 0).data().toString() != QString::number(num))
                continue;
            for (int c = 0; c < m->columnCount(); ++c)
                shown[m->headerData(c, Qt::Horizontal).toString()] = m->index(r, c).data().toString();
            break;
        }
    }
    delete list;
    return shown;
}

// The labels of the service card opened on service `num` from the home page's recent services.
inline std::map<QString, QString> cardOf(int num)
{
    std::map<QString, QString> shown;
    frame::TFrmMain *home = frame::FrmMain;
    home->RefreshQuery();
    const QAbstractItemModel *m = home->last10serv->model();
    int row = 0;
    while (row < m->rowCount() && m->index(row, 0).data().toString() != QString::number(num))
        ++row;
    if (row == m->rowCount())
        return shown;
    home->last10serv->setCurrentIndex(m->index(row, 0));
    whenModal<reg::TFrmReport>([&shown](reg::TFrmReport *card) {
        for (QLabel *l : card->findChildren<QLabel *>())
            shown[l->objectName()] = l->text();
        card->close();
    });
    home->last10servDblClick();
    return shown;
}

} // namespace kit
