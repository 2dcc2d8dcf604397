#pragma once
// Connects a dataset to the controls and detail queries bound to it.

#include "DataSet.h"

#include <functional>
#include <vector>

namespace platform::data {

class DataSource {
public:
    DataSource() = default;
    explicit DataSource(DataSet* ds) { SetDataSet(ds); }
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    QString Name;
    bool AutoEdit = true;     // typing in a bound control puts the dataset in edit
    void SetDataSet(DataSet* ds);
    DataSet* GetDataSet() const { return dataSet_; }
    void SetEnabled(bool e);
    bool Enabled() const { return enabled_; }
    DataSetState State() const;

    std::function<void(DataSource&, Field*)> OnDataChange;   // null field: the whole row
    std::function<void(DataSource&)> OnStateChange;
    std::function<void(DataSource&)> OnUpdateData;

    void addLink(DataLink* link);
    void removeLink(DataLink* link);
    // Puts the dataset in edit when AutoEdit allows; false when it cannot be edited.
    bool Edit();

    // Used by DataSet
    // To every link, or only to those that follow while the controls are disabled.
    void dispatch(const std::function<void(DataLink&)>& f, bool followersOnly = false);
    void fireDataChange(Field* field);
    void fireStateChange();

private:
    DataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<DataLink*> links_;
};

}  // namespace platform::data
