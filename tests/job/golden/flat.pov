// This scene was created using Quorvath`s HILLCAST 2.1
// formula: x*z

#include "colors.inc"
#include "flat.inc"

camera
	{
	location <2.00, 2, -2.00>
	look_at <2.00, 0.00, 0.00>
	}

light_source
	{
	<2.00, 3, -1.40>
	color White
	}

object
{
	flat
	pigment
	{
		color White
	}
	finish
	{
		ambient 0.3
		diffuse 0.7
		phong 1
	}
}
