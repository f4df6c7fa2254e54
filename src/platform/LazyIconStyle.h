#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace platform {

// The application's style with its standard pictures read on first use: the style reads every
// size of a standard picture from its image files as soon as the icon is made, and the forms
// made at start-up ask for dozens that most operators never see. Here an icon only says which
// picture it is; the picture is read, once for the whole program, when it is first drawn or
// asked for. Everything else is the base style's.
class LazyIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit LazyIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap picture, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    // The base style's picture, read on the first call only.
    QIcon readPicture(StandardPixmap picture) const;

private:
    mutable QHash<int, QIcon> pictures_;
};

} // namespace platform
