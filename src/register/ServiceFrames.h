#pragma once

class QWidget;

namespace reg {

class TdmdServizi;

// Creates the frame of a service type inside the service form, bound to that form's module;
// null for a code that has no frame.
QWidget *createServiceFrame(int typeCode, QWidget *owner, TdmdServizi *dm);

} // namespace reg
