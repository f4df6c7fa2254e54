// The transported-persons dialog with suggestions, on registers of 10,000 and 1,000,000 services
// with realistic persons: Alt+T on a transport's service form to the dialog's first paint, as the
// operator opens it; the dialog alone opened to its first paint (its three edits prepared), and each key
// typed into the name to the paint of the updated suggestions (targets 50 and 20 ms, growth at
// most 1.5); the memory it takes above the same dialog without suggestions.
// Next to the statements each key sent (from the server's general log) run raw, and with the
// growth from the small register.
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/AutoComplete.h"
#include "register/UntServizi.h"
#include "register/UntTrasportato.h"
#include "register/dmServizi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Run {
    benchdb::Figures altT, altTRaw, open, key, raw;
    int altTStatements = 0;
    long withKb = 0, withoutKb = 0;
    QString typed;
    int failures = 0;
};

// A key pressed and released in `w`, as the operator types it.
void press(QWidget *w, int key, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

struct Service {
    QWidget form;
    reg::TdmdServizi *dm;
    Service()
    {
        form.setObjectName("frmServizi");
        dm = new reg::TdmdServizi(&form);
        dm->OpenDatasets();
        dm->TblServizi->append();
        dm->TblServizi->setValue("num", 9999999);
    }
    ~Service() { dm->CloseDatasets(); }
};

long dialogKb(Service &s)
{
    const long before = benchdb::rssKb();
    auto *d = new reg::TFrmCaricato(&s.form, s.dm);
    d->show();
    QApplication::processEvents();
    const long kb = benchdb::rssKb() - before;
    d->close();
    delete d;
    return kb;
}

Run measure(int services)
{
    Run r;
    benchdb::MainModule mod(services);
    if (!mod->Database->isOpen()) {
        r.failures = 1;
        return r;
    }
    Service s;
    mod->AutoComplete = false;
    dialogKb(s); // fonts and styles loaded once
    r.withoutKb = dialogKb(s);
    mod->AutoComplete = true;
    r.withKb = dialogKb(s);

    std::unique_ptr<reg::TFrmCaricato> opened;
    r.open = benchdb::measurePaint(
        [&] {
            opened = std::make_unique<reg::TFrmCaricato>(&s.form, s.dm);
            opened->show();
        },
        [&](QWidget *w) { return opened && benchdb::within(opened.get())(w); }, 7, true,
        [&] {
            if (opened && !opened->edName->findChild<platform::AutoComplete *>())
                ++r.failures;
            opened.reset();
        });
    opened.reset();

    // A stored name, typed a key at a time from an empty edit.
    QSqlDatabase raw = benchdb::rawConnection(services);
    QSqlQuery q(raw);
    q.exec("SELECT nominativo FROM trasport WHERE nominativo LIKE 'MAR%' ORDER BY nominativo LIMIT 1 OFFSET 500");
    r.typed = q.next() ? q.value(0).toString().left(12) : QStringLiteral("MARINI MARIO");
    reg::TFrmCaricato d(&s.form, s.dm);
    d.show();
    QApplication::processEvents();
    auto *ac = d.edName->findChild<platform::AutoComplete *>();
    const auto painted = [&](QWidget *w) { return ac && benchdb::within(ac->completer()->popup())(w); };
    const auto typeKey = [&](QChar c) {
        return benchdb::toPaint(
            [&] { press(d.edName, c == u' ' ? Qt::Key_Space : Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c)); },
            painted, 5000);
    };
    QList<double> keys;
    for (int run = 0; run < 5; ++run) {
        d.edName->selectAll();
        press(d.edName, Qt::Key_Backspace);
        for (const QChar c : r.typed) {
            QApplication::processEvents();
            double ms = typeKey(c);
            if (ms < 0) { // no list painted
                ++r.failures;
                ms = 5000;
            }
            keys << ms;
        }
        if (!ac || ac->suggestions().value(0).compare(r.typed, Qt::CaseInsensitive) < 0)
            ++r.failures;
    }
    // A look at the dialog and its list, into a folder named by SIRPALO_GRAB_DIR.
    if (const QString grab = qEnvironmentVariable("SIRPALO_GRAB_DIR"); !grab.isEmpty() && ac) {
        d.grab().save(QStringLiteral("%1/persons-%2.png").arg(grab).arg(services));
        ac->completer()->popup()->grab().save(QStringLiteral("%1/persons-list-%2.png").arg(grab).arg(services));
    }
    std::sort(keys.begin(), keys.end());
    r.key.medianMs = keys[keys.size() / 2];
    r.key.minMs = keys.first();
    // The statements each key sent, from the server's log during one more pass.
    QList<QStringList> sent;
    d.edName->selectAll();
    press(d.edName, Qt::Key_Backspace);
    for (const QChar c : r.typed) {
        QApplication::processEvents();
        sent << benchdb::captureStatements([&] { typeKey(c); });
    }
    d.close();

    // Raw: each key's statements run again (nothing for a key that sent nothing).
    QList<double> rawKeys;
    for (const QStringList &key : sent)
        rawKeys << (key.isEmpty() ? 0.0 : benchdb::rawMeasure(key, services, 5).medianMs);
    std::sort(rawKeys.begin(), rawKeys.end());
    r.raw.medianMs = rawKeys[rawKeys.size() / 2];
    r.raw.minMs = rawKeys.first();
    return r;
}

// The dialog's first paint after Alt+T on the service form: the dialog runs modally, so the time
// is taken when that paint is over and the dialog is then closed (an empty one, nothing stored).
double altTToDialog(QWidget *form)
{
    QElapsedTimer t;
    double ms = -1;
    struct Watch : QObject {
        std::function<void(QDialog *)> painted;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType())
                if (auto *d = qobject_cast<reg::TFrmCaricato *>(static_cast<QWidget *>(o)->window()))
                    painted(d);
            return false;
        }
    } watch;
    bool closing = false;
    watch.painted = [&](QDialog *d) {
        if (closing)
            return;
        closing = true;
        QTimer::singleShot(0, d, [&, d] { // after the whole paint
            ms = t.nsecsElapsed() / 1e6;
            d->reject();
        });
    };
    // Without a window manager, the window a dialog closed over is not made active again.
    form->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(form->window()))
        return -1;
    qApp->installEventFilter(&watch);
    t.start();
    QTest::keyClick(form, Qt::Key_T, Qt::AltModifier);
    qApp->removeEventFilter(&watch);
    QApplication::processEvents();
    return ms;
}

// Alt+T on a new service form of type "TRASPORTO AMBULANZA" in the program's main window, to the
// painted persons dialog; and the statements it sent, run raw.
void measureAltT(int services, Run &r)
{
    benchdb::MainWindow main(services);
    reg::TfrmServizi *form = main.isOpen() ? main.newMission() : nullptr;
    if (!form) {
        std::printf("  no service form: %s\n", main.isOpen() ? "Nuova Missione opened none" : "no main window");
        ++r.failures;
        return;
    }
    benchdb::chooseType(form, QStringLiteral("TRASPORTO AMBULANZA"));
    if (altTToDialog(form) < 0) { // fonts and styles loaded once
        std::printf("  Alt+T opened no persons dialog\n");
        ++r.failures;
        return;
    }
    QList<double> runs;
    for (int i = 0; i < 9; ++i) {
        const double ms = altTToDialog(form);
        if (ms < 0)
            ++r.failures;
        runs << (ms < 0 ? 1e9 : ms);
    }
    std::sort(runs.begin(), runs.end());
    r.altT.medianMs = runs[runs.size() / 2];
    r.altT.minMs = runs.first();
    const QStringList sent = benchdb::captureStatements([&] { altTToDialog(form); });
    r.altTStatements = int(sent.size());
    if (!sent.isEmpty())
        r.altTRaw = benchdb::rawMeasure(sent, services, 7);
    main->closeCurrentFormTab();
    delete form;
}

Run measureAll(int services)
{
    Run r = measure(services);
    measureAltT(services, r);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const auto [small, large] = benchdb::onBothRegisters(measureAll);
    QSqlDatabase raw = benchdb::rawConnection();
    QSqlQuery q(raw);
    q.exec("SELECT COUNT(DISTINCT nominativo), COUNT(DISTINCT indirizzo), COUNT(DISTINCT paese) FROM trasport");
    q.next();
    std::printf("register: %d services; persons: %s names, %s addresses, %s towns; typed \"%s\"\n",
                benchdb::kServices, qPrintable(q.value(0).toString()), qPrintable(q.value(1).toString()),
                qPrintable(q.value(2).toString()), qPrintable(large.typed));
    bool ok = benchdb::report("Alt+T on a transport form, dialog painted", large.altT, benchdb::kActionMs, 64 * 1024);
    benchdb::reportRaw(benchdb::statements(large.altTStatements), large.altTRaw, large.altT);
    ok &= benchdb::reportGrowth("Alt+T to the dialog", small.altT, large.altT);
    ok &= benchdb::report("persons dialog opened to its paint", large.open, benchdb::kActionMs, 64 * 1024);
    ok &= benchdb::reportGrowth("opening", small.open, large.open);
    ok &= benchdb::report("a key typed in the name, suggestions painted", large.key, 20, 16 * 1024);
    benchdb::reportRaw("the statements a key sent", large.raw, large.key);
    ok &= benchdb::reportGrowth("a key typed", small.key, large.key);
    const long extra = large.withKb - large.withoutKb;
    std::printf("%-56s %8ld KB (%ld with, %ld without; %ld at %d)   target < 10240 KB   %s\n",
                "memory of the suggestions above the dialog", extra, large.withKb, large.withoutKb,
                small.withKb - small.withoutKb, benchdb::kSmall, extra < 10240 ? "OK" : "OVER TARGET");
    ok &= extra < 10240;
    return ok && small.failures + large.failures == 0 ? 0 : 2;
}
