#pragma once
// What the single-field data-aware controls share: the published DataSource and DataField
// properties, and writing the value when the focus leaves the control.

#include <functional>

#include "platform/component/ClassBuilder.h"
#include "platform/dbctrls/FieldDataLink.h"

namespace tv {

class TWinControl;

// Publishes DataSource and DataField of a class T with TFieldDataLink& DataLink().
template <class T>
void PublishDataLink(ClassBuilder<T>& b) {
    b.template Object<TComponent>(
         "DataSource", [](const T& c) { return c.DataLink().DataSourceComponent(); },
         [](T& c, TComponent* s) { c.DataLink().SetDataSourceComponent(s); })
        .Text("DataField", [](const T& c) { return c.DataLink().FieldName(); },
              [](T& c, const std::string& v) { c.DataLink().SetFieldName(v); });
}

// Watches the control's widget: entering runs onEnter; leaving writes the link's record
// (UpdateRecord) and then runs onExit. When the write raises (a field handler refusing the
// value, EAbort after its message), the control keeps the typed value and takes the focus
// back, OnExit does not fire, and the exception goes to the application's handler.
void WatchFocus(TWinControl& control, TFieldDataLink& link, std::function<void()> onEnter,
                std::function<void()> onExit);

}  // namespace tv
