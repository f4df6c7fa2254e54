/*
 * Gives a dataset an object name for forms to look up.
 */
#include "platform/DataSource.h"

namespace platform {

DataSource::DataSource(const QString &name, Dataset *ds, QObject *parent) : QObject(parent), ds_(ds)
{
    setObjectName(name);
}

} // namespace platform
