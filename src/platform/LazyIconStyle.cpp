#include "platform/LazyIconStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace platform {

namespace {

// Stands for one standard picture of a style; reads it from the style the first time it is
// needed. The pictures read are shared by every icon of the program.
class StandardIconEngine : public QIconEngine {
public:
    StandardIconEngine(const LazyIconStyle *style, QStyle::StandardPixmap picture) : style_(style), picture_(picture) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // A tool button asks while it is laid out, long before it is drawn: the base styles have
    // every standard picture the program uses, so it is not read for this.
    bool isNull() override { return read_ ? icon_.isNull() : false; }
    QString key() const override { return QStringLiteral("StandardIconEngine"); }
    QIconEngine *clone() const override { return new StandardIconEngine(*this); }

    void virtual_hook(int id, void *data) override
    {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto *arg = static_cast<QIconEngine::ScaledPixmapArgument *>(data);
            const qreal scale = arg->scale > 0 ? arg->scale : 1.0;
            arg->pixmap = icon().pixmap(arg->size / scale, scale, arg->mode, arg->state);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    const QIcon &icon()
    {
        if (!read_) {
            read_ = true;
            if (style_)
                icon_ = style_->readPicture(picture_);
        }
        return icon_;
    }

    QPointer<const LazyIconStyle> style_;
    QStyle::StandardPixmap picture_;
    QIcon icon_;
    bool read_ = false;
};

} // namespace

LazyIconStyle::LazyIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon LazyIconStyle::standardIcon(StandardPixmap picture, const QStyleOption *option, const QWidget *widget) const
{
    if (option || widget)
        return QProxyStyle::standardIcon(picture, option, widget); // may depend on them: as the style says
    return QIcon(new StandardIconEngine(this, picture));
}

QIcon LazyIconStyle::readPicture(StandardPixmap picture) const
{
    auto it = pictures_.find(int(picture));
    if (it == pictures_.end())
        it = pictures_.insert(int(picture), QProxyStyle::standardIcon(picture));
    return it.value();
}

} // namespace platform
