#include "frame/UntRss.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace frame {

namespace {

constexpr int kRecordRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

struct ParseError {};                             // not well-formed: "Invalid XML File"
struct DataError : std::runtime_error {           // anything else while reading the feed
    DataError() : std::runtime_error("data") {}
};

// One text the feed gives (a title, link or description): its characters, up to the bounds, and
// whether its element held elements, which leaves it no plain text to give.
struct FeedText {
    QString text;
    bool hasElements = false;
};
struct FeedNotice {
    FeedText title, link, description;
};
// What the tree shows of one feed file, read in one pass with no tree of elements.
struct FeedContent {
    bool hasChannel = false; // the document element has a first child
    bool hasFirst = false;   // and that has a first child: the feed's title
    FeedText first;
    bool hasItems = false;   // an element named "item" follows the first child
    std::vector<FeedNotice> notices;
};

// The references "&name;" in `text` to the entities of `lengths`, each counted with the length
// that entity expands to; saturates at `limit`.
qsizetype expansionOf(QStringView text, const QHash<QString, qsizetype> &lengths, qsizetype limit)
{
    qsizetype total = 0;
    for (qsizetype i = text.indexOf(u'&'); i >= 0 && total <= limit; i = text.indexOf(u'&', i + 1)) {
        const qsizetype end = text.indexOf(u';', i + 1);
        if (end < 0)
            break;
        if (end - i - 1 > 256)
            continue;
        const auto it = lengths.constFind(text.mid(i + 1, end - i - 1).toString());
        if (it != lengths.constEnd())
            total += *it;
    }
    return std::min(total, limit + 1);
}

// Whether the entities that the document's DTD declares would expand past the text a feed may
// keep. Checked when the DTD has been read, before any reference is expanded: the reader builds
// a text with all its references expanded before handing it over, so it has to be stopped here.
bool entitiesExpandTooFar(const QXmlStreamReader &xml, const QByteArray &data)
{
    const QXmlStreamEntityDeclarations decls = xml.entityDeclarations();
    if (decls.isEmpty())
        return false;
    if (decls.size() > 256)
        return true; // no feed needs that many; it also bounds the chains followed below
    constexpr qsizetype limit = kRssMaxFeedText;
    QHash<QString, QString> values;
    for (const QXmlStreamEntityDeclaration &d : decls)
        values.insert(d.name().toString(), d.value().toString());
    // Expanded lengths, an entity's references included; a cycle counts as too long.
    QHash<QString, qsizetype> lengths;
    QSet<QString> open;
    std::function<qsizetype(const QString &)> lengthOf = [&](const QString &name) -> qsizetype {
        if (const auto it = lengths.constFind(name); it != lengths.constEnd())
            return *it;
        if (open.contains(name))
            return limit + 1;
        open.insert(name);
        QHash<QString, qsizetype> inner;
        const QString &value = values[name];
        for (qsizetype i = value.indexOf(u'&'); i >= 0; i = value.indexOf(u'&', i + 1)) {
            const qsizetype end = value.indexOf(u';', i + 1);
            const QString ref = end > i ? value.mid(i + 1, end - i - 1) : QString();
            if (values.contains(ref) && !inner.contains(ref))
                inner.insert(ref, lengthOf(ref));
        }
        open.remove(name);
        const qsizetype n = std::min(value.size() + expansionOf(value, inner, limit), limit + 1);
        lengths.insert(name, n);
        return n;
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        lengthOf(it.key());

    // The document as the reader decodes it, to count the references.
    QStringDecoder decoder;
    const QString encoding = xml.documentEncoding().toString();
    if (!encoding.isEmpty())
        decoder = QStringDecoder(encoding.toLatin1().constData());
    else
        decoder = QStringDecoder(QStringConverter::encodingForData(data, u'<').value_or(QStringConverter::Utf8));
    if (!decoder.isValid())
        return true;
    const QString text = decoder.decode(data);
    return expansionOf(text, lengths, limit) > limit;
}

// Reads the feed file in one pass, keeping what the tree shows and no more: nesting deeper than
// kRssMaxDepth, or entities expanding past the feed's text, make the file invalid; text beyond
// the bounds of a notice or of the feed is cut, notices beyond kRssMaxNotices or beyond the
// feed's text are left out. The feed is outside input: no DTD is fetched and no external entity
// is resolved (the reader has no resolver), so a reference to one reads as nothing.
FeedContent readFeed(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError();
    const QByteArray data = f.readAll();
    f.close();
    QXmlStreamReader xml(data);
    xml.setNamespaceProcessing(false);

    FeedContent feed;
    int depth = 0, rootChildren = 0, channelChildren = 0;
    bool inChannel = false, sawRoot = false;
    FeedNotice *notice = nullptr; // the notice being read (null: none, or one left out)
    bool seen[3] = {};            // its title, link, description met already
    FeedText *capture = nullptr;  // the text being kept, of the element at captureDepth
    int captureDepth = 0;
    qsizetype feedLeft = kRssMaxFeedText, noticeLeft = 0;

    auto keep = [&](QStringView s) {
        qsizetype n = std::min({s.size(), noticeLeft, feedLeft});
        if (n < s.size() && n > 0 && s[n - 1].isHighSurrogate())
            --n; // never half a character
        capture->text += s.left(n);
        noticeLeft -= n;
        feedLeft -= n;
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            if (entitiesExpandTooFar(xml, data))
                throw ParseError();
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kRssMaxDepth)
                throw ParseError();
            if (capture && depth > captureDepth)
                capture->hasElements = true;
            if (depth == 1) {
                sawRoot = true;
            } else if (depth == 2) {
                inChannel = rootChildren++ == 0;
                feed.hasChannel = true;
            } else if (depth == 3 && inChannel) {
                if (channelChildren++ == 0) {
                    feed.hasFirst = true;
                    capture = &feed.first;
                    captureDepth = depth;
                    noticeLeft = kRssMaxNoticeText;
                    break;
                }
                if (!feed.hasItems && xml.name() == QLatin1String("item"))
                    feed.hasItems = true;
                notice = nullptr;
                if (feed.hasItems && int(feed.notices.size()) < kRssMaxNotices && feedLeft > 0) {
                    notice = &feed.notices.emplace_back();
                    noticeLeft = kRssMaxNoticeText;
                    std::fill(std::begin(seen), std::end(seen), false);
                }
            } else if (depth == 4 && notice && !capture) {
                static const QLatin1String names[] = {QLatin1String("title"), QLatin1String("link"),
                                                      QLatin1String("description")};
                FeedText *fields[] = {&notice->title, &notice->link, &notice->description};
                for (int i = 0; i < 3; ++i) {
                    if (!seen[i] && xml.name() == names[i]) {
                        seen[i] = true;
                        capture = fields[i];
                        captureDepth = depth;
                    }
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (capture && depth == captureDepth)
                capture = nullptr;
            if (depth == 3)
                notice = nullptr;
            else if (depth == 2)
                inChannel = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (capture && depth == captureDepth && (xml.isCDATA() || !xml.isWhitespace()))
                keep(xml.text());
            break;
        default: // entity references, comments, processing instructions
            break;
        }
    }
    if (xml.hasError() || !sawRoot)
        throw ParseError();
    return feed;
}

// The plain text of an element; one that holds elements has none to give.
const QString &textOf(const FeedText &t)
{
    if (t.hasElements)
        throw DataError();
    return t.text;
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

void AddRssItem(const FeedNotice &item, QTreeWidgetItem *feedNode, const QString &address, int imageIndex)
{
    TRSSFeedData rec;
    QString title = textOf(item.title);
    if (ModServ && address == ModServ->FeedUrlOspedali)
        title.replace(QStringLiteral("segnalazione ospedale :"), QStringLiteral("H."), Qt::CaseInsensitive);
    rec.Link = textOf(item.link);
    rec.Description = CleanRssText(textOf(item.description));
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
        const FeedContent feed = readFeed(fileName);
        if (!feed.hasChannel || !feed.hasFirst)
            throw DataError();
        QTreeWidgetItem *feedNode = AddRssNode(tree, nullptr, textOf(feed.first), imageIndex);
        feedRec.Link = address;
        feedRec.Description = QStringLiteral("Dimensioni: ") + QString::number(size);
        SetRssRecord(feedNode, feedRec);
        if (!feed.hasItems)
            return QStringLiteral("True");
        feedNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        for (const FeedNotice &item : feed.notices)
            AddRssItem(item, feedNode, address, imageIndex);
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
