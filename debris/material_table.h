// The debris materials: one fixed row of 23 constants per material, and the choice of a
// row from the "Material" option.
//
// A row turns the one debris simulation and the one debris renderer into leaves, water,
// sparks, sand and so on. The members are in the row's storage order; every value is a
// single-precision float except the drawing shape.
#pragma once

namespace debris {

struct MaterialRow {
    float mG;         // gravity (UV/s²); 0 <= mG < 0.5 is a light floating fall, negative rises
    float mTau;       // drag time constant (s) of a middle-sized piece
    float mInherit;   // share of the body's velocity taken at birth
    float mPop;       // outward pop speed at birth; also sets the depth launch speed
    float mSpin;      // rotation speed at birth
    float mFlutA;     // flutter amplitude (falling leaves sway)
    float mFlutW;     // flutter angular frequency (rad/s)
    float mStretch;   // stretch of drops and sparks along their travel
    float mExpand;    // growth over the piece's life
    float mTwinkle;   // twinkle or flicker of lights and sparks
    float mAdditive;  // emissive share of the cloud shape
    float mLife;      // nominal life span (s)
    float mSizeMin;   // smallest nominal half-extent (frame heights)
    float mSizeMax;   // largest nominal half-extent
    float mSpawn;     // spawn-rate factor
    float mDrip;      // above 0: a slow body drips from its underside
    float mQuant;     // above 0.5: pieces snap to a grid of their own size
    float mTurb;      // random turbulence
    int mShape;       // drawing shape 0 … 8
    float mSizeBy;    // violence of the move sets the size: + bigger chunks, − smaller drops
    float mRest;      // restitution of bounces
    float mFric;      // friction on the body and the floor
    float mCollide;   // collision strength with body, floor and walls; 0 switches them off
};

constexpr int kMaterialRows = 10;

// Rows 0 … 9: Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks,
// Sand Dust, Digital.
extern const MaterialRow kMaterialTable[kMaterialRows];

// "Material" option indices: 0 "None", 1 "Auto", 2 … 11 the rows 0 … 9 in order.
constexpr int kMaterialNone = 0;
constexpr int kMaterialAuto = 1;

// The row for a "Material" value: the value rounded to the nearest integer, "Auto" taking
// autoMaterial, the result clamped to 0 … 9. −1 for "None" (no debris). Values far outside
// the option range (or NaN) are answered without undefined conversions.
int MaterialRowFor(float materialValue, int autoMaterial);

}  // namespace debris
