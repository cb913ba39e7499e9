/*
 * Holds one recipient's data and leaves the address check to gEmail().
 */
#include "messaging/clsEmailRecipient.h"

#include "messaging/clsEmail.h"

bool clsEmailRecipient::IsEmailAddressValid() const {
  return gEmail().IsEmailAddressValid(address_);
}

void clsEmailRecipient::Clear() {
  type_ = rtTo;
  address_.clear();
  name_.clear();
}
