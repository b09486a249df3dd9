// This scene was created using Quorvath`s HILLCAST 2.1
// formula: x

#include "colors.inc"
#include "linear.inc"

camera
	{
	location <2.00, 2, -1.00>
	look_at <1.00, 1.00, 1.00>
	}

light_source
	{
	<1.00, 3, -2.00>
	color White
	}

object
{
	linear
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
