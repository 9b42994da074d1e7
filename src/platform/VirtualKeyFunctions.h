// The virtual-key built-ins of the service group: virtual_key_add,
// virtual_key_delete, virtual_key_show and virtual_key_hide with their
// Nimbo_ aliases. A handle is a record's index + 1; any other handle reports
// "Illegal virtual key handle" and changes nothing.
#pragma once

void VirtualKeyFunctions_Register();
