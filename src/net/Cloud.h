// The completion routine a cloud back end gives its finished requests: the
// request's data bytes become the event map {"id", "status", "errorString",
// "resultString", "description"} of a cloud event (kind 67). No cloud back
// end exists on this platform; the cloud built-ins only take request ids.
#pragma once

#include <cstdint>

class HTTP_REQ_CONTEXT;

// By the back end's status (the record's kindFlag; its data length is
// bytesReceived): below 0 "errorString" is the data text; 0 "description" is
// the data's first text and "resultString" its second (after the first zero
// byte); above 0 "resultString" is the data text. The other keys hold the
// real 0.
int32_t Cloud_RequestComplete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapId);
