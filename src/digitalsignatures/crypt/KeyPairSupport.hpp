/*
 * Joins the public and private key accessors into one interface; either may still return null.
 */
#pragma once
#include "digitalsignatures/crypt/PrivateKeySupport.hpp"
#include "digitalsignatures/crypt/PublicKeySupport.hpp"

namespace digitalsignatures::crypt {

class KeyPairSupport : public PublicKeySupport, public PrivateKeySupport {};

}  // namespace digitalsignatures::crypt
