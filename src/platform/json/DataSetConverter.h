#pragma once
// Datasets as JSON, the form the outside services take them in: a row is an object with one
// pair per column in column order, keyed by the column name in lower case; a dataset is an
// array of such objects. Text comes out as a string (null: ""), numbers as numbers (null: 0),
// dates as "yyyy-mm-dd hh:nn:ss" (null: JSON null).

#include "platform/json/OrderedJson.h"

namespace platform::data {
class DataSet;
}

namespace platform::json {

// The current row.
Object rowToJson(const platform::data::DataSet& ds);
// Every row from the first; the cursor is left after the last.
Array dataSetToJson(platform::data::DataSet& ds);

}  // namespace platform::json
