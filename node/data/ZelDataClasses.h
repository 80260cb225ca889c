#pragma once
/**
 * Data classes: share a value, hold a value until told, summarise a value as
 * text, compare two integers, detect when one real drops below or rises above
 * another. Entry points follow the node-class contract (ZelNodeClass.h); the
 * became-less/greater classes keep a boolean scalar in their slot.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelDataEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelInteger.h"
#include "ZelReal.h"
#include "ZelText.h"

