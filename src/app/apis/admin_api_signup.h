#pragma once
// Requests made before a business has an account: the business types, the
// brand sign-up and the quote enquiry. No outlet identity, no brand header.

#include "apis/endpoint.h"
#include "model/login_records.h"

#include <qcoro/qcorotask.h>

#include <vector>

class QWidget;

namespace adminAPI {

extern const api::Endpoint kGetTypes;
extern const api::Endpoint kBrandSignup;
extern const api::Endpoint kAddQuote;

// The business types in reply order; empty for a map (after the retry
// check: offline, "try again" asks again and that list is the result) or
// any other reply. With isShow false no progress dialog is opened or closed.
QCoro::Task<std::vector<Type>> getTypes(QWidget *context, bool isShow = true);
// `fields`: a JSON object of texts sent unchanged as the form. The reply,
// or an empty map (no message) when it is not a map.
QCoro::Task<Json> brand_signup(Json fields, QWidget *context);
QCoro::Task<Json> addQuote(Json fields, QWidget *context);

} // namespace adminAPI
