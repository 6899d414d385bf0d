// A shell header, for the layering check's own test.
#pragma once
