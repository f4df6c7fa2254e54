#pragma once

#include <QString>
#include <QVariantList>

#include <future>
#include <optional>

namespace platform {

class Connection;

// A count started before a window needs it: a statement giving one row (a table's COUNT(*) and
// what goes with it) runs on a link of its own (a LinkThread to the open connection's server and
// database with its account, kept open between counts and made again when the server closed it),
// while the caller goes on making and showing its window; take() gives the row, waiting for it when
// it has not ended yet. A count that could not be made (no link, a failure) gives nothing: the
// caller then counts on its own connection as it would have without this.
class AheadCount {
public:
    AheadCount(Connection *c, const QString &statement);
    ~AheadCount(); // waits for a count still running
    AheadCount(const AheadCount &) = delete;
    AheadCount &operator=(const AheadCount &) = delete;

    // The statement's row; nothing when it failed or was already taken.
    std::optional<QVariantList> take();

private:
    std::future<std::optional<QVariantList>> result_;
};

} // namespace platform
