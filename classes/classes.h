// The class records that the plug-in registers, and each class's row of the
// registration sequence, defined with the class.
#pragma once

#include "plugin/class_definition.h"
#include "plugin/registration.h"

namespace dorvane {

extern constinit ClassDefinition gCalendarClass;        // NSCalendarZVK
extern constinit ClassDefinition gDateComponentsClass;  // NSDateComponentsZVK
extern constinit ClassDefinition gTimeZoneClass;        // NSTimeZoneZVK

extern const SequenceEntry kCalendarRegistration;
extern const SequenceEntry kDateComponentsRegistration;
extern const SequenceEntry kTimeZoneRegistration;

}  // namespace dorvane
