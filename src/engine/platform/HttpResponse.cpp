/*
 * Turns a response's raw body into text.
 */
#include "engine/platform/HttpResponse.h"

#include "engine/core/Utf8.h"

namespace bb {

std::string HttpResponse::DataAsText() const
{
    // The explicit size keeps zero bytes inside the view.
    return Utf8::Valid(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

} // namespace bb
