#include "frame/UntRss.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <memory>
#include <stdexcept>

namespace frame {

namespace {

constexpr int kRecordRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// An element of the feed with its own text; whitespace between elements is not text.
struct XNode {
    QString name;
    QString text;
    QList<std::shared_ptr<XNode>> children;
};
using XNodePtr = std::shared_ptr<XNode>;

struct ParseError {};                             // not well-formed: "Invalid XML File"
struct DataError : std::runtime_error {           // anything else while reading the feed
    DataError() : std::runtime_error("data") {}
};

// The document element of the file. The feed is outside input: no DTD is fetched and no external
// entity is resolved (the reader has no resolver), so a reference to one reads as nothing.
XNodePtr parseFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError();
    QXmlStreamReader xml(&f);
    xml.setNamespaceProcessing(false);
    XNodePtr root;
    QList<XNodePtr> stack;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto n = std::make_shared<XNode>();
            n->name = xml.qualifiedName().toString();
            if (stack.isEmpty())
                root = n;
            else
                stack.last()->children.append(n);
            stack.append(n);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.isEmpty())
                stack.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty() && (xml.isCDATA() || !xml.isWhitespace()))
                stack.last()->text += xml.text();
            break;
        default: // DTD, entity references, comments, processing instructions
            break;
        }
    }
    if (xml.hasError() || !root)
        throw ParseError();
    return root;
}

// The plain text of an element; one that holds elements has none to give.
QString textOf(const XNodePtr &n)
{
    if (!n)
        return {};
    if (!n->children.isEmpty())
        throw DataError();
    return n->text;
}

XNodePtr child(const XNodePtr &n, const QString &name)
{
    for (const XNodePtr &c : n->children)
        if (c->name == name)
            return c;
    return nullptr;
}

QIcon rssIcon(int index)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor colours[] = {QColor(120, 120, 120), QColor(200, 30, 30), QColor(230, 140, 0),
                                     QColor(30, 90, 200), QColor(160, 0, 0)};
    static const char *letters[] = {"•", "H", "T", "N", "!"};
    p.setBrush(colours[index]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 18, 18);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString::fromUtf8(letters[index]));
    return QIcon(pm);
}

void AddRssItem(const XNodePtr &item, QTreeWidgetItem *feedNode, const QString &address, int imageIndex)
{
    TRSSFeedData rec;
    QString title = textOf(child(item, QStringLiteral("title")));
    if (ModServ && address == ModServ->FeedUrlOspedali)
        title.replace(QStringLiteral("segnalazione ospedale :"), QStringLiteral("H."), Qt::CaseInsensitive);
    rec.Link = textOf(child(item, QStringLiteral("link")));
    rec.Description = CleanRssText(textOf(child(item, QStringLiteral("description"))));
    QTreeWidgetItem *node = AddRssNode(feedNode->treeWidget(), feedNode, title, imageIndex);
    SetRssRecord(node, rec);
}

} // namespace

QString CleanRssText(const QString &text)
{
    QString s = text;
    s.replace(QChar(0x92), u'\'');
    s.replace(QChar(0x93), u'"');
    s.replace(QChar(0x94), u'"');
    s.remove(QChar(0x0A));
    s.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
    s.remove(QStringLiteral("<b>"));
    s.remove(QStringLiteral("</b>"));
    return s;
}

void ClearRssTree(QTreeWidget *tree)
{
    if (tree)
        tree->clear(); // each record is a value of its node and goes with it
}

bool RssRecord(const QTreeWidgetItem *node, TRSSFeedData *record)
{
    if (!node)
        return false;
    const QVariant v = node->data(0, kRecordRole);
    if (!v.canConvert<TRSSFeedData>() || !v.isValid())
        return false;
    if (record)
        *record = v.value<TRSSFeedData>();
    return true;
}

void SetRssRecord(QTreeWidgetItem *node, const TRSSFeedData &record)
{
    node->setData(0, kRecordRole, QVariant::fromValue(record));
}

QTreeWidgetItem *AddRssNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, int image)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, text);
    item->setData(0, kImageRole, image);
    static const QIcon icons[] = {rssIcon(0), rssIcon(1), rssIcon(2), rssIcon(3), rssIcon(4)};
    if (image >= 0 && image < 5)
        item->setIcon(0, icons[image]);
    return item;
}

int RssImageIndex(const QTreeWidgetItem *node) { return node ? node->data(0, kImageRole).toInt() : -1; }

void SetStatusText(int panel, const QString &text)
{
    if (FrmAuto)
        FrmAuto->setPanelText(panel, text);
}

QString LoadRssFeed(const QString &fileName, qint64 size, const QString &address, QTreeWidget *tree, int imageIndex)
{
    TRSSFeedData feedRec;
    try {
        const XNodePtr doc = parseFile(fileName);
        if (doc->children.isEmpty())
            throw DataError();
        const XNodePtr channel = doc->children.first();
        if (channel->children.isEmpty())
            throw DataError();
        const XNodePtr first = channel->children.first();
        QTreeWidgetItem *feedNode = AddRssNode(tree, nullptr, textOf(first), imageIndex);
        feedRec.Link = address;
        feedRec.Description = QStringLiteral("Dimensioni: ") + QString::number(size);
        SetRssRecord(feedNode, feedRec);
        int i = 1;
        while (i < channel->children.size() && channel->children[i]->name != QLatin1String("item"))
            ++i;
        if (i >= channel->children.size())
            return QStringLiteral("True");
        feedNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        for (; i < channel->children.size(); ++i)
            AddRssItem(channel->children[i], feedNode, address, imageIndex);
        return QStringLiteral("True");
    } catch (const ParseError &) {
        const QString failure = QStringLiteral("Invalid XML File");
        QTreeWidgetItem *err = AddRssNode(tree, nullptr, address, RssImageError);
        SetRssRecord(err, {address, failure + QStringLiteral(": ") + address});
        return failure;
    } catch (...) {
        const QString failure = QStringLiteral("Errore durante l'elaborazione del dato");
        QTreeWidgetItem *err = AddRssNode(tree, nullptr, address, RssImageError);
        SetRssRecord(err, {address, failure + QStringLiteral(": ") + address});
        return failure;
    }
}

} // namespace frame
