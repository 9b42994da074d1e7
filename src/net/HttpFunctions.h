// The HTTP built-ins: http_get, http_get_file, http_post_string,
// http_request, http_get_request_crossorigin and
// http_set_request_crossorigin. Their results arrive as HTTP events (kind
// 62) through net/Http.h.
//
// http_request refuses (-1) a method with white space, a header map that
// does not exist or holds a line break or a value that is neither text nor
// a number, and a body that is neither text nor a buffer; a buffer body is
// never read past its written bytes.
#pragma once

void HttpFunctions_Register();
