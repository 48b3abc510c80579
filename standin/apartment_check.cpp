/*
 * Maps the calling thread's COM apartment to the result a real runtime gives: an STA succeeds, no
 * COM gives CO_E_NOTINITIALIZED, and any other apartment gives RPC_E_CHANGED_MODE.
 */
#include "standin/apartment_check.h"

#include <objbase.h>

namespace quarvelin::standin {

ApartmentCheck CheckCallingApartment() {
  APTTYPE type = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return {CO_E_NOTINITIALIZED, "none"};
  if (type == APTTYPE_MTA && qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) return {CO_E_NOTINITIALIZED, "none"};
  if (type == APTTYPE_STA || type == APTTYPE_MAINSTA) return {S_OK, "sta"};
  return {RPC_E_CHANGED_MODE, "mta"};
}

}  // namespace quarvelin::standin
