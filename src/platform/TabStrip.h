#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QStyleOptionTab;

namespace platform {

// A row of tabs that wraps onto further rows when its tabs do not fit its width, so every tab
// stays visible and reachable with one click (a QTabBar scrolls instead). It carries captions
// only; the owner shows the page of the current tab. The interface follows QTabBar's: tabs by
// index, their captions, the current tab and its change signal. A click, the Left/Right (and
// Home/End) keys or the wheel select a tab; selecting from the program emits currentChanged too.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    int addTab(const QString &text);
    int insertTab(int index, const QString &text);
    // Removing the current tab selects the one that takes its place (or the new last one).
    void removeTab(int index);
    int count() const { return int(tabs_.size()); }

    QString tabText(int index) const;
    void setTabText(int index, const QString &text);

    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);

    // The tab's rectangle in the strip's coordinates (empty for an invalid index).
    QRect tabRect(int index) const;
    int tabAt(const QPoint &pos) const;
    // Rows the tabs take at the present width.
    int rowCount() const { return rows_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    struct Tab {
        QString text;
        QRect rect;
    };
    QSize tabSize(int index) const;
    int tabHeight() const;
    // Places the tabs in rows for `width`; gives the rows' total height and, with `apply`, stores
    // the rectangles.
    int flow(int width, bool apply);
    void relayout();
    void initStyleOption(QStyleOptionTab *opt, int index) const;

    QList<Tab> tabs_;
    int current_ = -1;
    int rows_ = 0;
};

} // namespace platform
