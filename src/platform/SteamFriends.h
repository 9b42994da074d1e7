// The store overlay's state, as the client last reported it.
#pragma once

bool Steam_Friends_OverlayActive();
