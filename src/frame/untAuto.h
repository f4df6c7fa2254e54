#pragma once

#include <QMainWindow>
#include <QPointer>

class QTabBar;
class QStackedWidget;
class QMenuBar;

namespace frame {

// The main window: the tab strip with the home page and every open service form, the button
// group and main menu, the clock and the status bar.
//
// Tab protocol: tab 0 "Principale" holds the home page; every further tab holds one service form
// (its object), shown in the tab area while its tab is selected. A form that has a child QMenuBar
// with the dynamic property "merge" set to true lends that bar's menus to the main menu bar
// (after its first menu) while the form is the one shown; the form's own bar stays hidden.
class TFrmAuto : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmAuto(QWidget *parent = nullptr);
    ~TFrmAuto() override;

    QTabBar *TabControl1 = nullptr;
    QStackedWidget *tabArea = nullptr;

    // Adds a tab with `caption` whose object is `form`, selects it and shows the form.
    int addFormTab(const QString &caption, QWidget *form);
    // The form that is the object of tab `index`.
    QWidget *tabForm(int index) const;
    // Shows the form of the selected tab, hides the one shown before, exchanges their menus.
    void TabControl1Change();
    // Removes the selected tab (a service form's own), selects tab 0 and shows the home page.
    void closeCurrentFormTab();

private:
    void mergeMenusOf(QWidget *form);
    QList<QPointer<QWidget>> tabForms_;
    QPointer<QWidget> shown_;
    QList<QAction *> merged_;
};

extern TFrmAuto *FrmAuto;

} // namespace frame
