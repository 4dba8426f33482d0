#pragma once

// Every record of the automation protocol in one include.
#include <marionex/command.h>
#include <marionex/error_codes.h>
#include <marionex/error_details.h>
#include <marionex/message_type.h>
#include <marionex/response.h>
#include <marionex/transaction.h>
#include <marionex/transaction_response.h>
