#pragma once

#include <QMetaType>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace frame {

// The record attached to a node of the notices tree that carries data.
struct TRSSFeedData {
    QString Link;
    QString Description;
};

// Image indexes of the notices tree.
enum RssImage { RssImageOther = 0, RssImageOspedali = 1, RssImageTraffico = 2, RssImageNews = 3, RssImageError = 4 };

// Bounds on what one feed may make the program keep, whatever the file holds or its entities
// expand to: element nesting (deeper is an invalid file), notices, and characters of text.
constexpr int kRssMaxDepth = 64;
constexpr int kRssMaxNotices = 500;
constexpr qsizetype kRssMaxNoticeText = 16 * 1024;
constexpr qsizetype kRssMaxFeedText = 64 * 1024;

// The typographic quotes of feeds written in the Windows code page, line feeds and the "<br>",
// "<b>", "</b>" tags of a notice's description, cleaned for the description memo.
QString CleanRssText(const QString &text);

// Releases the record of every node, then removes all nodes.
void ClearRssTree(QTreeWidget *tree);

// The record of a node; false when the node carries none.
bool RssRecord(const QTreeWidgetItem *node, TRSSFeedData *record = nullptr);
void SetRssRecord(QTreeWidgetItem *node, const TRSSFeedData &record);
// Adds a node with its picture under `parent` (at the root when null).
QTreeWidgetItem *AddRssNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, int imageIndex);
// The image index of a node.
int RssImageIndex(const QTreeWidgetItem *node);

// Sets the text of a panel of the main window's status bar SB.
void SetStatusText(int panel, const QString &text);

// Reads one downloaded feed file into a feed node (and its notices) at the root of `tree`.
// Gives "True" on success; otherwise adds an error node and gives the failure text.
QString LoadRssFeed(const QString &fileName, qint64 size, const QString &address, QTreeWidget *tree, int imageIndex);

} // namespace frame

Q_DECLARE_METATYPE(frame::TRSSFeedData)
