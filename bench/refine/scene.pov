// The one scene of every run of bench/refine/run: a fixed camera, two fixed
// lights, one pigment. The run's mesh (shape.inc, declaring shape) is fitted
// into the same place for every run of a surface by two floats given on
// POV-Ray's command line: Range, the half width of the surface's square
// domain, and Lift, its heights' factor once the domain spans -1..1. They
// depend on the surface alone, never on the grid, so every run of a surface
// is drawn in the same place and only the mesh differs.
#version 3.7;
#ifndef (Range)
  #declare Range = 1;
#end
#ifndef (Lift)
  #declare Lift = 1;
#end
global_settings { assumed_gamma 1.0 }
camera {
  location <1.5, 2.1, -2.3>
  look_at <0, 0.05, 0>
  angle 44
  right x * image_width / image_height
}
light_source { <3, 5, -1.5> color rgb 1 }
light_source { <-3, 2, -3> color rgb 0.35 shadowless }
background { rgb <0.1, 0.1, 0.15> }
#include "shape.inc"
object {
  shape
  scale <1 / Range, Lift / Range, 1 / Range>
  pigment { rgb <0.85, 0.7, 0.45> }
  finish { ambient 0.05 diffuse 0.8 specular 0.4 roughness 0.02 }
}
