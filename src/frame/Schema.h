#pragma once

#include "platform/FieldDef.h"

#include <QStringList>

// The tables of the database as the program's datasets open them: column
// names, kinds, widths, required columns, server-assigned keys and captions.
// db/schema.sql creates the same tables on the server.
namespace schema {

// The definition of one table as the program's datasets open it; the name is
// matched without regard to case. Throws std::out_of_range for an unknown name.
const platform::TableDef &table(const QString &name);

// Every table, in the order of the database definition.
QStringList tableNames();

} // namespace schema
