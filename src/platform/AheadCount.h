#pragma once

#include <QString>

#include <future>
#include <optional>

namespace platform {

class Connection;

// A count of a table's rows started before a window needs it: it runs on a link of its own (a
// LinkThread to the open connection's server and database with its account, kept open between
// counts and made again when the server closed it), while the caller goes on making and showing
// its window; take() gives it, waiting for it when it has not ended yet. A count that could not be
// made (no link, a failure) gives nothing: the caller then counts on its own connection as it
// would have without this.
class AheadCount {
public:
    AheadCount(Connection *c, const QString &table);
    ~AheadCount(); // waits for a count still running
    AheadCount(const AheadCount &) = delete;
    AheadCount &operator=(const AheadCount &) = delete;

    // The rows counted; nothing when the count failed or was already taken.
    std::optional<int> take();

private:
    std::future<std::optional<int>> result_;
};

} // namespace platform
