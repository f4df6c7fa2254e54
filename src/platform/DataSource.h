#pragma once

#include "platform/Dataset.h"

namespace platform {

// The name by which forms bind to a dataset.
class DataSource : public QObject {
    Q_OBJECT
public:
    DataSource(const QString &name, Dataset *ds, QObject *parent);
    Dataset *dataset() const { return ds_; }
    void setDataset(Dataset *ds) { ds_ = ds; }
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool a) { autoEdit_ = a; }

private:
    QPointer<Dataset> ds_;
    bool autoEdit_ = true;
};

} // namespace platform
