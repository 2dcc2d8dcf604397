/*
 * Sits between one dataset and the links bound to it, holding plain pointers to both and owning
 * neither. Binding a dataset registers the source there, and dispatch passes each notification to
 * the links in the order they were added. While the source is disabled, State reports Inactive,
 * Edit refuses, and neither dispatch nor the two events fire.
 */
#include "DataSource.h"

#include <algorithm>

namespace platform::data {

DataSource::~DataSource() {
    if (dataSet_) dataSet_->removeSource(this);
    // Emptying links_ first lets a link call removeLink from sourceDestroyed without disturbing
    // this loop.
    const auto links = std::move(links_);
    for (DataLink* l : links) l->sourceDestroyed(this);
}

void DataSource::SetDataSet(DataSet* ds) {
    if (ds == dataSet_) return;
    if (dataSet_) dataSet_->removeSource(this);
    dataSet_ = ds;
    if (dataSet_) dataSet_->addSource(this);
    dispatch([](DataLink& l) { l.activeChanged(); });
}

void DataSource::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    dispatch([](DataLink& l) { l.activeChanged(); });
}

DataSetState DataSource::State() const {
    return dataSet_ && enabled_ ? dataSet_->State() : DataSetState::Inactive;
}

void DataSource::addLink(DataLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::removeLink(DataLink* link) { std::erase(links_, link); }

bool DataSource::Edit() {
    if (!dataSet_ || !enabled_) return false;
    const DataSetState s = dataSet_->State();
    if (s == DataSetState::Edit || s == DataSetState::Insert) return true;
    if (s != DataSetState::Browse || !AutoEdit || !dataSet_->CanModify()) return false;
    dataSet_->Edit();
    // Reads the state again, so true means the dataset really is editing.
    return dataSet_->State() == DataSetState::Edit || dataSet_->State() == DataSetState::Insert;
}

void DataSource::dispatch(const std::function<void(DataLink&)>& f, bool followersOnly) {
    if (!enabled_) return;
    // A handler may bind or unbind controls while we walk the list.
    const auto links = links_;
    // A link removed by an earlier handler is skipped; one added meanwhile waits for the next
    // notification.
    for (DataLink* l : links)
        if ((!followersOnly || l->followsWhileDisabled()) && std::find(links_.begin(), links_.end(), l) != links_.end())
            f(*l);
}

void DataSource::fireDataChange(Field* field) {
    if (enabled_ && OnDataChange) OnDataChange(*this, field);
}

void DataSource::fireStateChange() {
    if (enabled_ && OnStateChange) OnStateChange(*this);
}

}  // namespace platform::data
