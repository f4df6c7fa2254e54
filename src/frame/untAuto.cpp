#include "frame/untAuto.h"

#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace frame {

TFrmAuto *FrmAuto = nullptr;

TFrmAuto::TFrmAuto(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmAuto"));
    setWindowTitle(QStringLiteral("Sirpalo"));
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    TabControl1 = new QTabBar(central);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    tabArea = new QStackedWidget(central);
    lay->addWidget(TabControl1);
    lay->addWidget(tabArea, 1);
    setCentralWidget(central);
    connect(TabControl1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) {
            TabControl1->setCurrentIndex(index);
            TabControl1Change();
        }
    });
}

TFrmAuto::~TFrmAuto()
{
    if (FrmAuto == this)
        FrmAuto = nullptr;
}

int TFrmAuto::addFormTab(const QString &caption, QWidget *form)
{
    const int index = TabControl1->addTab(caption);
    tabForms_.insert(index, form);
    if (tabArea->indexOf(form) < 0)
        tabArea->addWidget(form);
    {
        const QSignalBlocker block(TabControl1); // selecting from the program runs no change handler
        TabControl1->setCurrentIndex(index);
    }
    TabControl1Change();
    return index;
}

QWidget *TFrmAuto::tabForm(int index) const { return index >= 0 && index < tabForms_.size() ? tabForms_[index] : nullptr; }

void TFrmAuto::TabControl1Change()
{
    QWidget *form = tabForm(TabControl1->currentIndex());
    if (!form)
        return;
    tabArea->setCurrentWidget(form);
    form->show();
    mergeMenusOf(form);
    shown_ = form;
}

void TFrmAuto::closeCurrentFormTab()
{
    const int index = TabControl1->currentIndex();
    if (index <= 0)
        return;
    QWidget *form = tabForm(index);
    tabForms_.removeAt(index);
    {
        const QSignalBlocker block(TabControl1);
        TabControl1->removeTab(index);
        TabControl1->setCurrentIndex(0);
    }
    if (form)
        tabArea->removeWidget(form);
    TabControl1Change();
}

void TFrmAuto::mergeMenusOf(QWidget *form)
{
    for (QAction *a : merged_)
        menuBar()->removeAction(a);
    merged_.clear();
    const auto bars = form->findChildren<QMenuBar *>();
    for (QMenuBar *bar : bars) {
        if (!bar->property("merge").toBool())
            continue;
        bar->hide();
        const QList<QAction *> mine = menuBar()->actions();
        QAction *before = mine.size() > 1 ? mine[1] : nullptr;
        for (QAction *a : bar->actions()) {
            menuBar()->insertAction(before, a);
            merged_.append(a);
        }
    }
}

} // namespace frame
