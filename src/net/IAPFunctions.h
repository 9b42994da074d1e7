// The in-app purchase built-ins (iap_*), over the layer of IAP.h.
#pragma once

// Registers the fifteen iap_* names in their fixed order.
void IAPFunctions_Register();
